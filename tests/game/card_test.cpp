// The greeting card (story level 2): the screen as built, the ten designs in the sliding strip, the
// panel button, typing a name (digits taken back out, whole characters only), the keyboard closing
// as the end of the level, the back key, and the road from the level map and back.
#include "harness.h"

#include "activities/card/card_view.h"
#include "app/Hand_Indication.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/ui/text_field.h"
#include "menus/setting_panel.h"

#include <string>
#include <vector>

using testing_support::GameTest;
namespace points = testing_support::points;
using zel::Vec2;

// Shared steps for driving the greeting card. The helpers that touch the card read through c, so a
// test must first set it with open(), or itself after coming in by another road. Touch points are
// mostly read from the screen at the moment of use, because the strip scrolls, the name field
// moves with the chosen card and a banner rescales the view.
class CardTest : public GameTest {
protected:
    // The card screen, entered from the title screen after its first second; returns once its
    // fade-in is over and touches reach it.
    card_view* open() {
        boot();
        s().advance(1.0);
        isWhichLevel = 2;
        game::replaceWithScreen("card_view", zel::Transition::fade(1.0f));
        // The clock is read one frame after the replace, so since() counts from about when the
        // screen came up. The 1.05 s that follow outlast the 1.0 s fade.
        s().frames(1);
        created_ = s().time();
        s().advance(1.05);
        c = dynamic_cast<card_view*>(s().scene()->getChildren().front());
        // This records a failure but does not stop the test, and the pointer is returned even when
        // null.
        EXPECT_NE(c, nullptr);
        return c;
    }
    double since() { return s().time() - created_; }

    // Takes the card number from 1 to 10, while thumbs is indexed from 0. The asserts refuse a
    // thumbnail whose centre lies outside the 768-wide screen, where the tap would miss. A failed
    // assert leaves only this helper; the calling test runs on.
    void tapThumb(int card) {
        const zel::Rect box = game::Session::screenBox(c->thumbs[card - 1]);
        ASSERT_GT(box.getMidX(), 0);
        ASSERT_LT(box.getMidX(), 768) << "card " << card << " is off screen";
        s().tap(box.getMidX(), box.getMidY());
    }
    void tapPanelButton() {
        const zel::Rect box = game::Session::screenBox(c->panel_button);
        s().tap(box.getMidX(), box.getMidY());
    }
    // A finger across the strip from right to left: the far cards come into view.
    void dragStripLeft() {
        // y 105 is the thumbnails' centre line: strip at 50 plus 55 inside it. The content is 1210
        // wide in a 790 window, so 420 of scrolling is available and a 600 drag goes beyond the
        // end.
        s().drag(700, 105, 100, 105, 0.5);
        // Gives the bounce time to finish, so that the next tapThumb reads a thumbnail at rest.
        s().advance(2.0);
    }
    // A tap on the name wherever the chosen card put it.
    void openKeyboard() {
        const zel::Rect box = game::Session::screenBox(c->name_field);
        s().tap(box.getMidX(), box.getMidY());
    }
    // True means a field had the keyboard, not that the text was kept: during the leaving fade it
    // returns true and the name stays empty.
    static bool type(const std::string& text) { return zel::ui::TextInput::instance().insertText(text); }
    static bool closeKeyboard() { return zel::ui::TextInput::instance().closeIme(); }
    // Collects every "log" entry recorded so far, oldest first. The list keeps growing through a
    // test, so callers look only at its last lines.
    std::vector<std::string> debugLines() {
        std::vector<std::string> out;
        for (const auto* r : s().log().find("log")) out.push_back(r->str("text"));
        return out;
    }
    // The text of the field that has the keyboard.
    static std::string name() {
        zel::ui::TextField* f = zel::ui::TextInput::instance().focused();
        // The fallback text keeps "no keyboard" distinct from an empty name, and a failed
        // comparison then says which it was.
        return f ? f->getString() : "(no field has the keyboard)";
    }

    // Not owned here: the view belongs to its scene. Once the screen has been replaced, check the
    // globals Cardview_setting and card_view_hand instead of reading through this pointer.
    card_view* c = nullptr;
    double created_ = 0;
};

// ---- The screen as built ----------------------------------------------------------------------

TEST_F(CardTest, BuildsTheCardThePanelTheStripAndTheNameField) {
    open();
    EXPECT_EQ(s().sceneClass(), "card_view");
    EXPECT_EQ(Cardview_setting, c->panel);
    EXPECT_EQ(card_view_hand, c->hand);
    EXPECT_EQ(c->panel->getParent(), c);
    EXPECT_EQ(c->panel->getLocalZOrder(), 100);
    EXPECT_EQ(c->hand->getLocalZOrder(), 100);

    EXPECT_EQ(c->card_sprite->displayedFile(), "card_use_1.png");
    EXPECT_EQ(c->card_sprite->getPosition(), Vec2(384, 512));
    EXPECT_EQ(c->panel_bg->getPosition(), Vec2(380, 104));
    EXPECT_FLOAT_EQ(c->panel_bg->getScaleY(), 1.5f);
    EXPECT_EQ(c->panel_button->displayedFile(), "panel_close_2.png");
    // The panel button reports through selected_tag as the cards do, so its tag 11 must stay
    // outside the cards' 1 to 10.
    EXPECT_EQ(c->panel_button->getTag(), 11);
    EXPECT_EQ(c->panel_button->getPosition(), Vec2(384, 217));

    zel::ui::ScrollView* strip = c->thumb_strip;
    EXPECT_EQ(strip->getPosition(), Vec2(2, 50));
    EXPECT_EQ(strip->getContentSize(), zel::Size(790, 120));
    EXPECT_EQ(strip->getDirection(), zel::ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(strip->isBounceEnabled());
    EXPECT_EQ(strip->getScrollBarOpacity(), 0);
    EXPECT_FLOAT_EQ(strip->getInnerContainerSize().width, 11 * 110) << "eleven thumbnail widths";
    // 110-wide thumbnails step 121 apart from 20, less 85.
    for (int i = 1; i <= card_view::kCards; ++i) {
        zel::ui::Button* t = c->thumbs[i - 1];
        EXPECT_EQ(t->getTag(), i);
        EXPECT_EQ(t->getParent(), strip->getInnerContainer());
        EXPECT_EQ(t->displayedFile(), "card_thumb_" + std::to_string(i) + ".png");
        // Card 1 sits at 20 + 121 - 85 = 56 and card 10 at 20 + 1210 - 85 = 1145. With half a
        // width of 55 added, the last one ends at 1200, inside the 1210 of content.
        EXPECT_EQ(t->getPosition(), Vec2(static_cast<float>(20 + 121 * i - 85), 55)) << i;
    }

    zel::ui::TextField* f = c->name_field;
    EXPECT_EQ(f->getPlaceHolder(), "Enter Name");
    EXPECT_EQ(f->getFontName(), "KrinkesDecorPERSONAL.ttf");
    EXPECT_FLOAT_EQ(f->getFontSize(), 55);
    EXPECT_TRUE(f->isMaxLengthEnabled());
    EXPECT_EQ(f->getMaxLength(), 20);
    EXPECT_EQ(f->getPosition(), Vec2(171, 840));
    EXPECT_EQ(f->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_EQ(f->getLocalZOrder(), 100);
    EXPECT_EQ(f->getString(), "");
    EXPECT_FALSE(c->panel->isScheduled("KeyBackOn")) << "the screen answers the back key, not its panel";
}

// ---- The name ---------------------------------------------------------------------------------

TEST_F(CardTest, DigitsTypedAfterANameAreTakenBackOutAndTheLimitIsTwentyCharacters) {
    open();
    EXPECT_FALSE(type("A")) << "no field has the keyboard before the tap";
    openKeyboard();
    ASSERT_TRUE(c->name_field->getAttachWithIME());

    // Typed one character at a time, as the keyboard would deliver them, so the digit arrives as
    // the last character of a name already there.
    for (const char* ch : {"A", "s", "h", "a", "5"}) type(ch);
    EXPECT_EQ(name(), "Asha");
    const auto lines = debugLines();
    ASSERT_GE(lines.size(), 3u);
    // The log is written before the digit is removed: the length is still 5 for "Asha5", and 53 is
    // the ASCII code of '5'.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"textfield lenth : 5", "ch : 5", "ascii : 53"}));

    c->name_field->setString("");
    type("abcdefghijklmnopqrst");
    type("u");
    EXPECT_EQ(name(), "abcdefghijklmnopqrst") << "a 21st character is refused";
    // The name is already full here. If a digit refused by the limit still set off the removal,
    // the final "t" would be lost and 19 characters would remain.
    type("9");
    EXPECT_EQ(name(), "abcdefghijklmnopqrst");
}

TEST_F(CardTest, NamesInOtherScriptsAreKeptWholeCharacterByCharacter) {
    open();
    openKeyboard();
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        std::string kept;
        // The last character in the field when the change was logged. It may differ from the end
        // of kept: "7" is logged and then removed, while the refused 21st character is never
        // logged as the last one.
        std::string lastCh;
    };
    // The first name adds up to the limit as 7 + 12 + 1 code points. Vowel signs and the virama
    // count as characters of their own, so the limit is neither in bytes nor in visible letters.
    const Case cases[] = {
        // Twenty code points of Devanagari (60 bytes), then a 21st that does not fit.
        {"a twenty-character Hindi name", {"अनुष्का", "प्रियदर्शिनी", "व", "ी"}, "अनुष्काप्रियदर्शिनीव", "व"},
        {"a digit after Hindi letters", {"सीता", "7"}, "सीता", "7"},
        {"an emoji at the end", {"Ravi", "😀"}, "Ravi😀", "😀"},
        {"a Devanagari digit is no ASCII digit", {"अ", "७"}, "अ७", "७"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->name_field->setString("");
        for (const auto& t : k.typed) type(t);
        EXPECT_EQ(name(), k.kept);
        EXPECT_TRUE(zel::utf8::isValid(name()));
        // rfind with position 0 tests for a prefix. Only the label is checked, not the number
        // after it.
        EXPECT_EQ(debugLines().back().rfind("ascii : ", 0), 0u);
        EXPECT_EQ(debugLines()[debugLines().size() - 2], "ch : " + k.lastCh);
    }
    // Checks the test's own data: were the literal not exactly 20 code points, the first case
    // would not be testing the limit.
    EXPECT_EQ(zel::utf8::length("अनुष्काप्रियदर्शिनीव"), 20u);

    // Broken bytes from the input method never reach the card.
    c->name_field->setString("Om");
    // These are the first two bytes of a three-byte UTF-8 sequence, so they form no complete
    // character.
    type("\xE0\xA4");
    EXPECT_EQ(name(), "Om");
}

// ---- The keyboard closing ends the level ------------------------------------------------------

TEST_F(CardTest, EveryCloseOfTheKeyboardPlaysTheStarsAndOpensThePanel) {
    open();
    openKeyboard();
    // Sounds are compared with a count taken beforehand, so anything played earlier does not
    // matter.
    const std::size_t sparkleSounds = sounds("tool_particle.mp3");
    ASSERT_TRUE(closeKeyboard()) << "an empty name still completes the level";
    EXPECT_FALSE(c->name_field->getAttachWithIME());
    EXPECT_EQ(sounds("tool_particle.mp3"), sparkleSounds + 1) << "the stars' sound at once";
    zel::ParticleSystem* stars = c->hand->stars;
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->getPosition(), Vec2(384, 512));
    // The burst exists and is placed as soon as the keyboard closes, but is started only later. A
    // count of 0 here and 1 after half a second tells the two steps apart.
    EXPECT_EQ(stars->restartCount(), 0);
    s().advance(0.5);
    EXPECT_EQ(stars->restartCount(), 1) << "the stars fall half a second later";
    zel::Action* pulse = c->panel->menuBtn->getActionByTag(7001);
    ASSERT_NE(pulse, nullptr) << "the panel's menu button pulses";
    s().advance(2.0);
    EXPECT_TRUE(c->panel->isOpen);

    // The second round starts with the panel already open and a real name in the field. Completion
    // must run again in full, so the burst and the pulse are compared by pointer with the earlier
    // ones.
    openKeyboard();
    type("Mira");
    closeKeyboard();
    EXPECT_EQ(sounds("tool_particle.mp3"), sparkleSounds + 2);
    EXPECT_NE(c->hand->stars, stars) << "a new burst";
    EXPECT_NE(c->panel->menuBtn->getActionByTag(7001), pulse) << "OpenSetting_Pannal ran again";
    EXPECT_EQ(c->name_field->getString(), "Mira");
    EXPECT_EQ(s().sceneClass(), "card_view");
}

// ---- The panel button -------------------------------------------------------------------------

TEST_F(CardTest, PanelButtonSlidesThePanelBetweenItsTwoRestingPlaces) {
    open();
    const std::size_t taps = sounds("tap button.mp3");
    tapPanelButton();
    // The flag and the button's picture change at the press, before the slide has ended; the
    // positions are checked later.
    EXPECT_EQ(c->panel_hidden, 1);
    EXPECT_EQ(c->selected_tag, 11);
    EXPECT_EQ(c->panel_button->displayedFile(), "panel_close.png");

    s().advance(0.2);
    const Vec2 midway = c->thumb_strip->getPosition();
    tapPanelButton();  // while it slides: neither resting place matches
    EXPECT_EQ(c->panel_hidden, 1);
    EXPECT_EQ(c->panel_button->displayedFile(), "panel_close.png");
    // No time is advanced between the two readings except by the tap itself, so the strip must
    // have kept moving during the press.
    EXPECT_LT(c->thumb_strip->getPositionY(), midway.y) << "still on its way down";
    EXPECT_EQ(sounds("tap button.mp3"), taps + 2) << "every press sounds";

    // With the 0.2 s before, this is past the end of the slide. The three parts travel different
    // distances: background 134, strip 206, button 140. The button stops at 77, still on screen,
    // so it can bring the panel back.
    s().advance(0.5);
    EXPECT_EQ(c->panel_bg->getPosition(), Vec2(380, -30));
    EXPECT_EQ(c->thumb_strip->getPosition(), Vec2(2, -156));
    EXPECT_EQ(c->panel_button->getPosition(), Vec2(384, 77));
    EXPECT_EQ(c->hand->sparkle, nullptr) << "the panel button is no card";

    tapPanelButton();
    EXPECT_EQ(c->panel_hidden, 0);
    EXPECT_EQ(c->panel_button->displayedFile(), "panel_close_2.png");
    s().advance(0.55);
    EXPECT_EQ(c->panel_bg->getPosition(), Vec2(380, 104));
    EXPECT_EQ(c->thumb_strip->getPosition(), Vec2(2, 50));
    EXPECT_EQ(c->panel_button->getPosition(), Vec2(384, 217));
    EXPECT_EQ(c->card_sprite->displayedFile(), "card_use_1.png");
}

// ---- The cards --------------------------------------------------------------------------------

TEST_F(CardTest, EachCardShowsItsDesignAndPlacesTheNameInItsColour) {
    open();
    struct Row {
        int card;
        zel::Color4B colour;
        Vec2 at;
    };
    const zel::Color4B white{255, 255, 255, 255}, yellow{255, 255, 0, 255}, orange{255, 127, 0, 255};
    // The order matters. Card 1 is the design shown at the start, so tapping it first would prove
    // nothing about picture or name position. It must also come before the drag, which carries the
    // first cards off to the left.
    const Row rows[] = {
        {2, yellow, {194, 697}}, {3, white, {245, 645}},  {4, orange, {206, 763}}, {5, yellow, {190, 729}},
        {6, white, {246, 721}},  {1, white, {171, 840}},  {7, yellow, {230, 850}}, {8, yellow, {249, 314}},
        {9, white, {244, 721}},  {10, white, {252, 314}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.card);
        // Card 7 is centred at 782 in the strip, 784 on screen, just past the edge at 768. Card 6,
        // at 663, can still be tapped without scrolling.
        if (r.card == 7) dragStripLeft();  // the last cards wait beyond the right edge
        zel::ParticleSystem* before = c->hand->sparkle;
        tapThumb(r.card);
        EXPECT_EQ(c->selected_tag, r.card);
        EXPECT_EQ(c->card_sprite->displayedFile(), "card_use_" + std::to_string(r.card) + ".png");
        EXPECT_EQ(c->name_field->getTextColor(), r.colour);
        EXPECT_EQ(c->name_field->getPosition(), r.at);
        ASSERT_NE(c->hand->sparkle, before) << "a sparkle on the card";
        EXPECT_EQ(c->hand->sparkle->getPosition(), Vec2(384, 512));
    }
}

TEST_F(CardTest, TheSameCardTwiceReloadsItAndSparklesAgain) {
    open();
    dragStripLeft();
    tapThumb(10);
    s().frames(2);
    zel::ParticleSystem* first = c->hand->sparkle;
    const std::size_t sparkleSounds = sounds("tool_particle.mp3");
    // The card is already showing, so picture and name position cannot reveal whether the tap was
    // handled. The new sparkle and the extra sound do.
    tapThumb(10);
    s().frames(2);
    EXPECT_NE(c->hand->sparkle, first);
    EXPECT_EQ(sounds("tool_particle.mp3"), sparkleSounds + 1);
    EXPECT_EQ(c->card_sprite->displayedFile(), "card_use_10.png");
    EXPECT_EQ(c->name_field->getPosition().y, 314);
}

TEST_F(CardTest, ADragAcrossTheStripScrollsItAndSelectsNothing) {
    open();
    const std::size_t taps = sounds("tap button.mp3");
    // Card 4 is centred at 20 + 484 - 85 = 419 in the strip, which starts at x 2, hence 421.
    s().drag(421, 105, 121, 105, 0.5);  // starts on card 4
    EXPECT_LT(c->thumb_strip->getInnerContainerPosition().x, -200);
    EXPECT_EQ(c->selected_tag, 0);
    EXPECT_EQ(c->card_sprite->displayedFile(), "card_use_1.png");
    EXPECT_EQ(sounds("tap button.mp3"), taps);
    s().advance(2.0);
    EXPECT_GE(c->thumb_strip->getInnerContainerPosition().x, c->thumb_strip->minOffsetX()) << "settled within range";

    // Card 9 starts out centred at 1026, so the strip must have settled at least 258 to the left
    // for this tap to pass tapThumb's check.
    tapThumb(9);
    EXPECT_EQ(c->selected_tag, 9);
    EXPECT_EQ(c->card_sprite->displayedFile(), "card_use_9.png");
}

TEST_F(CardTest, SqueezedByTheBannerTheStripAndTheNameTakeTouchesWhereTheyAreDrawn) {
    open();
    s().host().setBannerHeight(100);
    s().frames(2);
    // Without this the test could pass on an unscaled screen, where drawn and touched places agree
    // anyway.
    ASSERT_LT(c->getScaleY(), 1.0f);
    tapThumb(3);
    EXPECT_EQ(c->selected_tag, 3);
    // Index 4 is card 5. The drag begins on it, so a drag wrongly taken for a tap would change
    // selected_tag from 3 to 5.
    const zel::Rect box = game::Session::screenBox(c->thumbs[4]);
    s().drag(box.getMidX(), box.getMidY(), box.getMidX() - 300, box.getMidY(), 0.5);
    EXPECT_EQ(c->selected_tag, 3) << "the drag selected nothing";
    EXPECT_LT(c->thumb_strip->getInnerContainerPosition().x, -200);
    openKeyboard();
    EXPECT_TRUE(c->name_field->getAttachWithIME());
}

// ---- Leaving ----------------------------------------------------------------------------------

TEST_F(CardTest, BackKeyAfterTwoSecondsGoesToTheAdLoadingScreenOnce) {
    open();
    s().backKey();
    EXPECT_EQ(s().log().count("replace", "class", "loading_add"), 0u) << "ignored in the first 2 s";
    // Lands 0.05 s past the 2 s mark whatever time the steps before took: with 1.10 s gone, it
    // waits 0.95 s.
    s().advance(2.0 - since() + 0.05);
    s().backKey();
    auto replaces = s().log().find("replace", "class", "loading_add");
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_EQ(replaces[0]->str("transition"), "fade");
    EXPECT_FALSE(isExitPopupVisible) << "the panel did not act on the same key";
    // Input is switched off as the fade begins, so further keys or touches cannot start a second
    // replace.
    EXPECT_FALSE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    s().advance(1.1);
    EXPECT_EQ(s().sceneClass(), "loading_add");
    EXPECT_EQ(Cardview_setting, nullptr);
    EXPECT_EQ(card_view_hand, nullptr);
}

TEST_F(CardTest, KeyboardOpenWhenLeavingClosesQuietly) {
    open();
    openKeyboard();
    // Added to the 1.05 s spent in open(), this passes the 2 s during which the back key is
    // ignored.
    s().advance(1.5);
    const std::size_t sparkleSounds = sounds("tool_particle.mp3");
    s().backKey();
    EXPECT_TRUE(type("x")) << "the field still has the keyboard during the fade";
    EXPECT_EQ(name(), "") << "but input is off, so nothing is typed";
    s().advance(1.1);
    EXPECT_EQ(zel::ui::TextInput::instance().focused(), nullptr);
    // With no field focused there is nothing to close, so the call reports false and the stars'
    // sound is not played.
    EXPECT_FALSE(closeKeyboard());
    EXPECT_EQ(sounds("tool_particle.mp3"), sparkleSounds) << "leaving is no completion";
}

// From the level map into level 2 through its video, a name typed and the keyboard closed, then
// out through the panel's menu button, the exit popup and the ad loading screen to the map.
class CardRoadTest : public CardTest {
protected:
    // Called twice in one test: each boot starts the game afresh, while the stored Level_2_open
    // survives to the second pass.
    void reachTheMap() {
        boot();
        walkToTheMap(0.1);
    }
};

TEST_F(CardTest, OpenStoryLevelReachesTheCardThroughItsVideo) {
    c = openStoryLevel<card_view>(2);
    ASSERT_NE(c, nullptr);
    EXPECT_GE(s().log().count("video", "file", "Greeting_Card.mp4"), 1u);
}

TEST_F(CardRoadTest, FromTheLevelMapIntoTheCardAndBack) {
    // A first pass opens level 1, which unlocks level 2 for the next.
    reachTheMap();
    tap(points::mapPicture);
    ASSERT_TRUE(store().getBoolForKey("Level_2_open"));

    reachTheMap();
    tap(points::mapNext);
    s().advance(1.0);
    // The same point as in the first pass, but after mapNext and a second's wait it opens level 2,
    // as isWhichLevel confirms.
    tap(points::mapPicture);
    EXPECT_EQ(isWhichLevel, 2);
    ASSERT_TRUE(runUntilShown("Video_View", 3));
    EXPECT_GE(s().log().count("video", "file", "Greeting_Card.mp4"), 1u);
    ASSERT_TRUE(runUntilShown("card_view", 20));
    c = dynamic_cast<card_view*>(s().scene()->getChildren().front());
    ASSERT_NE(c, nullptr);

    tapThumb(4);
    openKeyboard();

    for (const char* ch : {"D", "i", "y", "a", "2"}) type(ch);
    EXPECT_EQ(name(), "Diya");
    closeKeyboard();
    // Covers the 0.5 s until the stars start and the 2.0 s allowed for the panel to open; the menu
    // button is needed next.
    s().advance(2.5);
    ASSERT_TRUE(c->panel->isOpen);

    leaveThroughThePanel();
    // A fatal assert inside leaveThroughThePanel returns only from that helper. Without this check
    // the lines below would run on the wrong screen and add misleading failures.
    if (HasFatalFailure()) return;
    EXPECT_EQ(isWhichLevel, 2);
    EXPECT_TRUE(store().getBoolForKey("Level_3_open"));
    EXPECT_EQ(Cardview_setting, nullptr) << "the card's panel is gone with it";
    EXPECT_EQ(card_view_hand, nullptr);
    EXPECT_EQ(zel::ui::TextInput::instance().focused(), nullptr);
}
