// Text fields and the focused-field seam: opening the keyboard with a tap, typing in characters
// rather than bytes, the length limit, refused input, the keyboard closing, and focus lifetime.
#include "test_support.h"

#include "engine/draw.h"
#include "engine/event.h"
#include "engine/ui/text_field.h"

#include <string>
#include <vector>

namespace {

using namespace zel;
using zeltest::EngineTest;
using ui::TextField;
using ui::TextFieldEventType;
using ui::TextInput;

// Turns an event type into the word that the tests compare. The switch covers the four enumerators
// with no default, so a compiler that warns about unhandled enum values can point here when a
// fifth is added; until then such a value reads as "?".
const char* name(TextFieldEventType t) {
    switch (t) {
        case TextFieldEventType::ATTACH_WITH_IME: return "attach";
        case TextFieldEventType::DETACH_WITH_IME: return "detach";
        case TextFieldEventType::INSERT_TEXT: return "insert";
        case TextFieldEventType::DELETE_BACKWARD: return "delete";
    }
    return "?";
}

// A field at (200, 500) with the placeholder "Enter Name" at size 20 (estimated 120 × 24, so
// 140..260 × 488..512 on screen); its events are recorded as words.
class TextFields : public EngineTest {
protected:
    // The base SetUp has to run first, because it creates the layer that makeField adds the field
    // to.
    void SetUp() override {
        EngineTest::SetUp();
        field = makeField("f");
        // TextInput is a singleton, so this listener would outlive the test. It captures the
        // fixture, which is why TearDown has to take it off again.
        TextInput::instance().setKeyboardListener([this](bool open) { keyboard.push_back(open ? "open" : "closed"); });
    }
    void TearDown() override {
        // Cleared before the engine is reset: a focused field that leaves the scene reports
        // "closed", and the lambda would write that into this fixture.
        TextInput::instance().setKeyboardListener(nullptr);
        EngineTest::TearDown();
    }

    // The label is captured by value and put in front of the event word, so with two fields in one
    // test the shared list still tells which one sent what and in which order, as in "f detach",
    // "g attach".
    TextField* makeField(const std::string& label, Vec2 at = {200, 500}) {
        TextField* f = TextField::create("Enter Name", "", 20);
        f->setPosition(at);
        f->addEventListener([this, label](Ref*, TextFieldEventType t) { events.push_back(label + " " + name(t)); });
        layer->addChild(f);
        return f;
    }

    // Types through the focused-field seam, as the keyboard would. The result tells whether a
    // field had the focus, not whether the text was accepted: with input switched off it is still
    // true although the field stays unchanged.
    static bool type(const std::string& text) { return TextInput::instance().insertText(text); }

    TextField* field = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> keyboard;
};

TEST_F(TextFields, TapOpensTheKeyboardTypingFillsTheFieldAndClosingLetsGo) {
    // With no field focused, typing and closing both report false instead of failing, and neither
    // leaves an event in the list checked below.
    EXPECT_FALSE(type("x")) << "nothing is focused yet";
    EXPECT_FALSE(TextInput::instance().closeIme());
    tap(200, 500);
    EXPECT_TRUE(field->getAttachWithIME());
    EXPECT_EQ(TextInput::instance().focused(), field);

    // Four characters typed in one call make one insert event, and one delete takes off the last
    // character, so "Asha" becomes "Ash".
    EXPECT_TRUE(type("Asha"));
    EXPECT_TRUE(TextInput::instance().deleteBackward());
    EXPECT_EQ(field->getString(), "Ash");
    EXPECT_EQ(*field->displayedText(), "Ash");
    EXPECT_TRUE(TextInput::instance().closeIme());
    EXPECT_FALSE(field->getAttachWithIME());
    EXPECT_FALSE(type("x"));
    EXPECT_EQ(events, (std::vector<std::string>{"f attach", "f insert", "f delete", "f detach"}));
    EXPECT_EQ(keyboard, (std::vector<std::string>{"open", "closed"}));

    events.clear();
    // The keyboard is closed by now, so this delete has no field to reach. The final check sees
    // one attach event and nothing from this call.
    TextInput::instance().deleteBackward();
    tap(200, 500, 2);
    // Setting the text from code sends no event either, and a delete on the empty field returns
    // false without one.
    field->setString("");
    EXPECT_FALSE(field->deleteBackward()) << "nothing to delete";
    EXPECT_EQ(events, (std::vector<std::string>{"f attach"}));
}

TEST_F(TextFields, OnlyAReleaseOnTheFieldOpensTheKeyboard) {
    // The press lands inside the field, but the release at x = 600 is outside its 140..260. The
    // raw handler takes y from the top of the view, hence 1024 - 500.
    director()->handleTouchBegin(1, 200, 1024 - 500);
    step();
    director()->handleTouchEnd(1, 600, 1024 - 500);
    step();
    EXPECT_FALSE(field->getAttachWithIME());
    tap(600, 500, 2);
    EXPECT_FALSE(field->getAttachWithIME());
    // The same tap that opened the keyboard in the test above must do nothing once touch is off.
    field->setTouchEnabled(false);
    tap(200, 500, 3);
    EXPECT_FALSE(field->getAttachWithIME());
    EXPECT_TRUE(events.empty());
}

// Inserts counts events, not typed strings, because refused text sends none. In the Devanagari
// case three words of 6 make 18, the next two characters make 20, and the last one is refused: 4
// events from 5 strings. In the emoji case "abcd" leaves room for one of the two, so the second
// insert is cut but still counts.
TEST_F(TextFields, TheLimitCountsWholeCharacters) {
    struct Case {
        const char* name;
        int limit;
        std::vector<std::string> typed;
        std::string kept;
        int inserts;
    };
    // "नमस्ते" is 6 code points in 18 bytes; the emoji is one code point in 4 bytes.
    const Case cases[] = {
        {"a long insert is cut", 5, {"abcdefg"}, "abcde", 1},
        {"a full field refuses", 3, {"abc", "d"}, "abc", 1},
        {"Devanagari up to the limit", 20, {"नमस्ते", "नमस्ते", "नमस्ते", "नम", "स"}, "नमस्तेनमस्तेनमस्तेनम", 4},
        {"an emoji that does not fit is left out whole", 5, {"abcd", "😀😀"}, "abcd😀", 2},
        {"no limit", 0, {"abcdefghijklmnopqrstuvwxyz"}, "abcdefghijklmnopqrstuvwxyz", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One field serves the whole table, so its text is emptied before the next limit is set.
        field->setString("");
        field->setMaxLength(c.limit);
        // A limit of 0 stands for no limit here: the switch is off and the alphabet goes in uncut.
        field->setMaxLengthEnabled(c.limit > 0);
        field->attachWithIME();
        // Drops the attach event, so what is left in the list comes from typing alone.
        events.clear();
        for (const auto& t : c.typed) type(t);
        EXPECT_EQ(field->getString(), c.kept);
        EXPECT_EQ(static_cast<int>(events.size()), c.inserts);
        EXPECT_TRUE(utf8::isValid(field->getString()));
    }
    EXPECT_EQ(utf8::length("नमस्तेनमस्तेनमस्तेनम"), 20u);

    // The limit is off while the long text goes in, so the shortening can come from nothing but
    // switching it on. The four code points kept are three letters and the sign that joins the
    // third to the next, so the cut may fall inside what a reader sees as one syllable.
    field->setMaxLengthEnabled(false);
    field->setString("नमस्ते दुनिया");
    field->setMaxLength(4);
    field->setMaxLengthEnabled(true);
    EXPECT_EQ(field->getString(), "नमस्") << "turning the limit on shortens the text at once";
    // Text set from code is cut by an active limit too, not just typed text.
    field->setString("abcdef😀");
    EXPECT_EQ(field->getString(), "abcd");
}

TEST_F(TextFields, InvalidUtf8IsRefusedWhole) {
    field->attachWithIME();
    type("Om");
    events.clear();
    // The second entry begins with a valid letter: a bad sequence anywhere refuses the whole text,
    // so that "a" must not get in either.
    const std::string bad[] = {
        "\xC3",              // cut off
        "a\xC3(",            // a lead byte without its continuation
        "\xC0\xAF",          // overlong '/'
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xFF",
        "\x80",              // a lone continuation byte
    };
    for (const std::string& b : bad) {
        SCOPED_TRACE(testing::PrintToString(b));
        // Called on the field itself, since the result of the TextInput call tells about focus and
        // not about refusal.
        EXPECT_FALSE(field->insertText(b));
        EXPECT_EQ(field->getString(), "Om");
    }
    // The start of a three-byte character without its last byte. A refused setString keeps the old
    // text rather than emptying the field.
    field->setString("\xE0\xA4");
    EXPECT_EQ(field->getString(), "Om");
    EXPECT_TRUE(events.empty());
    // Seven refused inserts and one refused setString give at least eight log lines, and each line
    // in the log has to name UTF-8 as the reason.
    EXPECT_GE(EventLog::instance().count("log"), 8u);
    for (const auto* r : EventLog::instance().find("log")) EXPECT_NE(r->str("text").find("UTF-8"), std::string::npos);
}

// The letter takes 3 bytes and the emoji 4, so the text goes from 7 bytes to 3 to 0 in two
// deletes. Removing single bytes would leave broken UTF-8 behind.
TEST_F(TextFields, DeleteBackwardRemovesOneWholeCharacter) {
    field->attachWithIME();
    type("अ😀");
    TextInput::instance().deleteBackward();
    EXPECT_EQ(field->getString(), "अ");
    TextInput::instance().deleteBackward();
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getStringLength(), 0u);
}

TEST_F(TextFields, ALineBreakEndsTheInputAndControlCharactersAreNotText) {
    field->attachWithIME();
    // The tab is dropped and the text around it joined, the line break closes the input, and the X
    // after it is lost. The text before the break arrives as one insert, ahead of the detach.
    type("Ra\tvi\nX");
    EXPECT_EQ(field->getString(), "Ravi");
    EXPECT_FALSE(field->getAttachWithIME());
    EXPECT_EQ(events, (std::vector<std::string>{"f attach", "f insert", "f detach"}));
}

TEST_F(TextFields, FocusMovesBetweenFieldsWithoutClosingTheKeyboard) {
    TextField* other = makeField("g", {200, 800});
    // The second field sits at y = 800, well clear of the first one's 488..512, so a tap reaches
    // one of them. The old field lets go before the new one attaches, while the keyboard listener
    // hears a single "open" for both.
    tap(200, 500);
    tap(200, 800, 2);
    EXPECT_EQ(TextInput::instance().focused(), other);
    type("x");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(other->getString(), "x");
    EXPECT_EQ(events, (std::vector<std::string>{"f attach", "f detach", "g attach", "g insert"}));
    EXPECT_EQ(keyboard, (std::vector<std::string>{"open"}));
}

TEST_F(TextFields, WithInputOffTypingReachesNoFieldAndTheKeyboardLetsGoQuietly) {
    field->attachWithIME();
    events.clear();
    // With the dispatcher off, the focus calls still answer true because a field holds the focus,
    // but neither text nor events change. Closing has to work all the same, or the field would
    // keep the focus.
    director()->getEventDispatcher()->setEnabled(false);
    EXPECT_TRUE(type("a")) << "a field is focused";
    EXPECT_TRUE(TextInput::instance().deleteBackward());
    EXPECT_EQ(field->getString(), "");
    EXPECT_TRUE(TextInput::instance().closeIme());
    EXPECT_FALSE(field->getAttachWithIME());
    EXPECT_TRUE(events.empty());
    director()->getEventDispatcher()->setEnabled(true);
}

TEST_F(TextFields, AFieldLeavingTheSceneLetsGoOfTheKeyboardSilently) {
    field->attachWithIME();
    events.clear();
    // Two listeners are told apart here: the field's own gets no detach event when it leaves the
    // scene, while the keyboard listener still hears "closed".
    field->removeFromParent();
    EXPECT_EQ(TextInput::instance().focused(), nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(keyboard, (std::vector<std::string>{"open", "closed"}));

    TextField* other = makeField("g");
    other->attachWithIME();
    // The second way to lose a focused field: the reset takes down the scene and the drain frees
    // what was waiting in the pool. The singleton must have forgotten the field by then, or the
    // typing below would go through a dead pointer.
    director()->reset();
    zel::AutoreleasePool::instance().drain();
    EXPECT_EQ(TextInput::instance().focused(), nullptr) << "no pointer to a destroyed field is left";
    EXPECT_FALSE(type("x"));
}

// ---- Size and drawing -------------------------------------------------------------------------

class TextRecorder : public DrawContext {
public:
    void drawImage(const DrawState&, const ImageCommand&) override {}
    void drawTriangles(const DrawState&, const TrianglesCommand&) override {}
    void drawText(const DrawState& state, const TextCommand& cmd) override {
        // Copied into a string of its own, so the record does not depend on the command's text
        // lasting beyond this call.
        texts.push_back(std::string(cmd.text));
        colours.push_back(cmd.textColor);
        // Where the local point (0, 0) of the drawn text lands after the transform. This is how
        // the alignment test sees the text move.
        origins.push_back(state.transform.apply({0, 0}));
    }
    void beginStencil(float) override {}
    void beginClipped(bool) override {}
    void endClip() override {}
    std::vector<std::string> texts;
    std::vector<Color4B> colours;
    std::vector<Vec2> origins;
};

TEST_F(TextFields, ThePlaceholderShowsInItsColourUntilTextIsTyped) {
    field->setPlaceHolderColor({255, 255, 255, 255});
    field->setTextColor({255, 255, 0, 255});
    const Size placeholderSize = field->getContentSize();
    EXPECT_EQ(placeholderSize, FontMetrics::current().measure("", 20, "Enter Name"));
    // Both draws go into one recorder, so index 0 is the placeholder and index 1 the typed text.
    TextRecorder r;
    drawNode(*field, r, {});
    field->setString("Mira");
    drawNode(*field, r, {});
    EXPECT_EQ(r.texts, (std::vector<std::string>{"Enter Name", "Mira"}));
    EXPECT_EQ(r.colours[0], (Color4B{255, 255, 255, 255}));
    EXPECT_EQ(r.colours[1], (Color4B{255, 255, 0, 255}));
    EXPECT_EQ(field->getContentSize(), FontMetrics::current().measure("", 20, "Mira")) << "the field follows its text";

    // In a wider text area the alignment places the text.
    field->setAnchorPoint({0, 0});
    field->setTextAreaSize(Size(300, 24));
    const float w = FontMetrics::current().measure("", 20, "Mira").width;
    const ui::TextHAlignment alignments[] = {ui::TextHAlignment::LEFT, ui::TextHAlignment::CENTER, ui::TextHAlignment::RIGHT};
    // The anchor at (0, 0) puts the left edge of the area at x = 200, and the alignment shares out
    // the 300 - w left over. With a width of 48 the text would start at 200, 326 and 452.
    const float expectX[] = {200, 200 + (300 - w) / 2, 200 + 300 - w};
    for (int i = 0; i < 3; ++i) {
        field->setTextHorizontalAlignment(alignments[i]);
        TextRecorder one;
        drawNode(*field, one, {});
        ASSERT_EQ(one.origins.size(), 1u);
        EXPECT_FLOAT_EQ(one.origins[0].x, expectX[i]);
    }
}

} // namespace
