// Text fields: one line of typed text (or a placeholder while it is empty) in a TrueType font, fed
// by the input method through the focused-field seam `TextInput`.
//
// Text is UTF-8 and every count is in characters (code points), never bytes: the length limit
// never cuts a character in two, and deleting backward removes one whole character. Input that is
// not valid UTF-8 is refused whole, with a debug line. A line break from the input method ends the
// input: the text before it is inserted and the field lets go of the keyboard.
//
// A tap (released on the field) attaches it to the input method; the keyboard closing
// (`TextInput::closeIme`) or `detachWithIME` detaches it. Events reach the listener in the order
// they happen; a field leaving the scene lets go of the keyboard silently.
#pragma once

#include "engine/math.h"
#include "engine/node.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zel {

class EventListenerTouchOneByOne;

namespace utf8 {
// Strict: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequences.
bool isValid(std::string_view text);
// Characters in valid UTF-8 text.
std::size_t length(std::string_view text);
// Byte offset of the last character (text.size() when empty). `text` must be valid.
std::size_t lastCharacterOffset(std::string_view text);
// Byte length of the first `characters` characters (the whole text if it has fewer).
std::size_t prefixBytes(std::string_view text, std::size_t characters);
// The code point of the first character of valid, non-empty text.
char32_t firstCodePoint(std::string_view text);
} // namespace utf8

namespace ui {

enum class TextFieldEventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
enum class TextHAlignment { LEFT, CENTER, RIGHT };

class TextField : public Node {
public:
    using EventType = TextFieldEventType;
    using EventCallback = std::function<void(Ref* sender, TextFieldEventType type)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontFile, float fontSize);

    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolderColor(const Color4B& color) { placeholderColor_ = color; }
    const Color4B& getPlaceHolderColor() const { return placeholderColor_; }
    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    // Where the text sits in a text area wider than it; a field without a text area is as wide
    // as its text, so the alignment only shows in one.
    void setTextHorizontalAlignment(TextHAlignment alignment) { alignment_ = alignment; }
    TextHAlignment getTextHorizontalAlignment() const { return alignment_; }
    // A fixed size for the field (touch area and text box); (0, 0) makes it follow the text.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return areaSize_; }
    // Without a text area: the widest the field grows (0: no limit). Longer text is drawn
    // smaller to stay inside, as it is inside a text area.
    void setMaxTextWidth(float width);
    float getMaxTextWidth() const { return maxTextWidth_; }

    // The limit is in characters. Turning it on or lowering it shortens longer text at once.
    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    void setMaxLength(int characters);
    int getMaxLength() const { return maxLength_; }

    // Set from code: no event. Invalid UTF-8 is refused (the text stays as it was, with a debug
    // line); text over the limit is cut after the last whole character that fits.
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    std::size_t getStringLength() const { return utf8::length(text_); }

    void addEventListener(EventCallback callback) { callback_ = std::move(callback); }

    // Whether a tap on the field opens the keyboard.
    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }

    // Takes the keyboard (from any other field, which reports its detach first).
    void attachWithIME();
    void detachWithIME();
    bool getAttachWithIME() const;

    // What the input method delivers to the focused field (see TextInput). Insertion is at the
    // end. Returns whether the text changed.
    bool insertText(std::string_view utf8Text);
    bool deleteBackward();

    std::string displayedFile() const override { return fontFile_; }
    const std::string* displayedText() const override { return &text_; }
    void draw(DrawContext& ctx, const DrawState& state) const override;
    void onExit() override;

protected:
    TextField() = default;
    ~TextField() override;
    bool initWithPlaceholder(const std::string& placeholder, const std::string& fontFile, float fontSize);

private:
    friend class TextInput;
    void emit(TextFieldEventType type);
    void remeasure();
    void applyLimit();
    // Detaches without telling the listener (the field is leaving).
    void dropFocus();

    std::string text_, placeholder_, fontFile_;
    float fontSize_ = 20;
    Color4B textColor_{255, 255, 255, 255};
    Color4B placeholderColor_{127, 127, 127, 255};
    TextHAlignment alignment_ = TextHAlignment::LEFT;
    Size areaSize_;
    float maxTextWidth_ = 0;
    Size textSize_;  // the measured text (or placeholder) on show
    bool maxLengthEnabled_ = false;
    int maxLength_ = 0;
    bool touchEnabled_ = true;
    EventCallback callback_;
    int touchId_ = -1;
};

// The focused text field, as the input method sees it: the desktop window and the headless driver
// deliver typed text, backward deletion and the keyboard closing through it, and the host's
// keyboard can follow it through the keyboard listener. Main thread only: a host that calls from
// its own thread posts through MainThreadQueue. While the engine's input is switched off (a
// transition, a screen's Touch_Disable) typing reaches no field, and a closing keyboard lets go of
// the field without an event; the same holds for a field under a popup that takes every touch
// (EventDispatcher::setModalRoot).
class TextInput {
public:
    static TextInput& instance();

    TextField* focused() const { return focused_; }
    // False when no field is focused (nothing happens then).
    bool insertText(std::string_view utf8Text);
    bool deleteBackward();
    bool closeIme();

    // Told true when a field takes the keyboard and false when the last one lets it go.
    void setKeyboardListener(std::function<void(bool open)> listener) { keyboardListener_ = std::move(listener); }

private:
    friend class TextField;
    TextInput() = default;
    void attach(TextField* field);
    // `tell`: the field reports its detach to its listener.
    void letGo(TextField* field, bool tell);
    static bool inputOn();
    static bool reachable(const TextField* field);

    TextField* focused_ = nullptr;
    std::function<void(bool)> keyboardListener_;
};

} // namespace ui

} // namespace zel
