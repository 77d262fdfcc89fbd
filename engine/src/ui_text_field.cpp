// Text fields and the focused-field seam: UTF-8 checks and counts, the length limit, insertion and
// deletion, attaching to and detaching from the input method, and drawing the text.
#include "engine/ui/text_field.h"

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/draw.h"
#include "engine/event.h"
#include "engine/event_log.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"

#include <algorithm>

namespace zel {

// ---- UTF-8 ------------------------------------------------------------------------------------

namespace utf8 {

namespace {
// Checks and measures UTF-8, holds the text of a field, and routes typed input to the field that
// has the focus. The shared TextInput keeps that one focused field. A press and release on a field
// attaches it; insertions and deletions then pass from TextInput to the field, which changes its
// text, remeasures and calls its listener. Text is validated before it is stored, so the helpers
// can find character borders from continuation bytes alone. Listeners may release a field or
// change the focus, so state is updated before they are called and the field is kept referenced
// meanwhile.
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
} // namespace

bool isValid(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence length and the first bits of the value; least is the
        // smallest value that needs that length.
        std::size_t len = 0;
        char32_t cp = 0, least = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // Must come before the loop, which would otherwise read past the end of a cut-off
        // sequence.
        if (i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if (!isContinuation(b)) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Refuses values written longer than needed, such as C0 80, which decodes to 0 but claims
        // two bytes, as well as surrogates and values beyond the Unicode range.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Counts code points, not bytes or visible glyphs: "é" stored as one code point counts once, but
// as a letter plus a combining accent it counts twice.
std::size_t length(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(static_cast<unsigned char>(c)); }));
}

std::size_t lastCharacterOffset(std::string_view text) {
    // Without this, size() - 1 would wrap around for an empty text.
    if (text.empty()) return 0;
    std::size_t i = text.size() - 1;
    while (i > 0 && isContinuation(static_cast<unsigned char>(text[i]))) --i;
    return i;
}

// Turns a character count into a byte count that never splits a character of valid text. For "aé",
// three bytes long, 1 gives 1, 2 gives 3, and larger counts also give 3.
std::size_t prefixBytes(std::string_view text, std::size_t characters) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < characters && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && isContinuation(static_cast<unsigned char>(text[i]))) ++i;
    }
    return i;
}

// Does no validation, so it expects text that passed isValid. An empty text gives 0, the same as a
// leading NUL character.
char32_t firstCodePoint(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len && k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    return cp;
}

} // namespace utf8

namespace ui {

// ---- TextField --------------------------------------------------------------------------------

TextField* TextField::create() { return create("", "", 20); }

TextField* TextField::create(const std::string& placeholder, const std::string& fontFile, float fontSize) {
    auto* field = new TextField();
    if (!field->initWithPlaceholder(placeholder, fontFile, fontSize)) {
        field->release();
        return nullptr;
    }
    field->autorelease();
    return field;
}

bool TextField::initWithPlaceholder(const std::string& placeholder, const std::string& fontFile, float fontSize) {
    setAnchorPoint({0.5f, 0.5f});
    placeholder_ = placeholder;
    fontSize_ = fontSize;
    // Comes after the placeholder and size are stored, because it remeasures and the measurement
    // reads both.
    setFontName(fontFile);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event*) {
        if (!touchEnabled_ || !isShown() || !nodeContainsWorldPoint(this, t->getLocation())) return false;
        // The latest press counts: a second finger on the field replaces the id, and lifting the
        // first then does nothing.
        touchId_ = t->getId();
        return true;
    };
    listener->onTouchEnded = [this](Touch* t, Event*) {
        if (t->getId() != touchId_) return;
        touchId_ = -1;
        // Like a button: the keyboard opens for a release on the field, not for a finger that
        // slid off it.
        if (touchEnabled_ && isShown() && nodeContainsWorldPoint(this, t->getLocation())) attachWithIME();
    };
    listener->onTouchCancelled = [this](Touch* t, Event*) {
        if (t->getId() == touchId_) touchId_ = -1;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// Clears the focus by hand instead of through letGo, which would take a new reference to an object
// already being destroyed. The keyboard is closed but no field event is sent.
TextField::~TextField() {
    auto& input = TextInput::instance();
    if (input.focused_ == this) {
        input.focused_ = nullptr;
        if (input.keyboardListener_) input.keyboardListener_(false);
    }
}

void TextField::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    remeasure();
}

void TextField::setFontName(const std::string& fontFile) {
    fontFile_ = fontFile;
    // A missing font is only logged; the name is kept and still used for measuring and drawing.
    if (!fontFile.empty() && !Assets::instance().exists(fontFile))
        logDebug("missing font: " + fontFile + " (using the default face)");
    remeasure();
}

void TextField::setFontSize(float size) {
    fontSize_ = size;
    remeasure();
}

void TextField::setTextAreaSize(const Size& size) {
    areaSize_ = size;
    remeasure();
}

void TextField::setMaxLengthEnabled(bool enabled) {
    maxLengthEnabled_ = enabled;
    applyLimit();
}

void TextField::setMaxLength(int characters) {
    maxLength_ = std::max(0, characters);
    applyLimit();
}

// Cuts on a character border, so a limit of 2 turns "aéb" into "aé", three bytes. It sends no
// event and remeasures only if something was cut.
void TextField::applyLimit() {
    if (!maxLengthEnabled_) return;
    const std::size_t keep = utf8::prefixBytes(text_, static_cast<std::size_t>(maxLength_));
    if (keep == text_.size()) return;
    text_.resize(keep);
    remeasure();
}

// Invalid text leaves the old text in place, and no event is sent for a change made here.
void TextField::setString(const std::string& text) {
    if (!utf8::isValid(text)) {
        logDebug("text field: text refused, it is not valid UTF-8");
        return;
    }
    text_ = text;
    applyLimit();
    // Needed even after applyLimit, which returns without measuring when the text fits.
    remeasure();
}

void TextField::remeasure() {
    const std::string& shown = text_.empty() ? placeholder_ : text_;
    textSize_ = FontMetrics::current().measure(fontFile_, fontSize_, shown);
    // One positive dimension is enough for the area size to replace the measured size, and the
    // width cap then has no effect.
    const bool fixed = areaSize_.width > 0 || areaSize_.height > 0;
    Size size = fixed ? areaSize_ : textSize_;
    // Only the content size is capped; textSize_ keeps the full width so that draw can work out
    // how far to shrink the text.
    if (!fixed && maxTextWidth_ > 0) size.width = std::min(size.width, maxTextWidth_);
    setContentSize(size);
}

void TextField::setMaxTextWidth(float width) {
    maxTextWidth_ = std::max(0.0f, width);
    remeasure();
}

// Returns whether text was added, not whether the input was accepted: a lone line break returns
// false yet still detaches. From "abc\ndef" it adds "abc", drops the rest and detaches.
bool TextField::insertText(std::string_view input) {
    if (!utf8::isValid(input)) {
        logDebug("text field: input refused, it is not valid UTF-8");
        return false;
    }
    // One line only: the return key is the input method's "done".
    const std::size_t lineEnd = input.find_first_of("\r\n");
    const bool done = lineEnd != std::string_view::npos;
    std::string added;
    for (char c : input.substr(0, lineEnd)) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes of multi-byte characters are 0x80 or above, so they pass this filter whole.
        if (b >= 0x20 && b != 0x7F) added += c;  // control characters are not text
    }
    if (maxLengthEnabled_) {
        const std::size_t used = utf8::length(text_);
        // The comparison keeps the unsigned subtraction from wrapping. With a limit of 5 and 4
        // used, one character of "xyz" goes in.
        const std::size_t room = used < static_cast<std::size_t>(maxLength_) ? static_cast<std::size_t>(maxLength_) - used : 0;
        added.resize(utf8::prefixBytes(added, room));
    }

    // The listener may drop the last outside reference, and the field is still used after emit.
    RefPtr<TextField> keep(this);
    const bool changed = !added.empty();
    if (changed) {
        text_ += added;
        remeasure();
        emit(TextFieldEventType::INSERT_TEXT);
    }
    if (done) detachWithIME();
    return changed;
}

// Removes one code point, not one byte. On an empty text no event is sent.
bool TextField::deleteBackward() {
    if (text_.empty()) return false;
    RefPtr<TextField> keep(this);
    text_.resize(utf8::lastCharacterOffset(text_));
    remeasure();
    emit(TextFieldEventType::DELETE_BACKWARD);
    return true;
}

void TextField::attachWithIME() { TextInput::instance().attach(this); }

void TextField::detachWithIME() { TextInput::instance().letGo(this, true); }

// Closes the keyboard like detachWithIME, but without a detach event to the field's listener.
void TextField::dropFocus() { TextInput::instance().letGo(this, false); }

bool TextField::getAttachWithIME() const { return TextInput::instance().focused() == this; }

void TextField::emit(TextFieldEventType type) {
    // A copy: the listener may replace itself.
    if (EventCallback callback = callback_) callback(this, type);
}

void TextField::onExit() {
    touchId_ = -1;
    dropFocus();
    Node::onExit();
}

void TextField::draw(DrawContext& ctx, const DrawState& state) const {
    const bool placeholder = text_.empty();
    const std::string& shown = placeholder ? placeholder_ : text_;
    if (shown.empty()) return;
    const Size& box = getContentSize();
    // A name wider than its field is drawn smaller rather than past the field's edge: the whole
    // name stays readable and the card around it untouched.
    const float fit = box.width > 0 && textSize_.width > box.width ? box.width / textSize_.width : 1.0f;
    // A 300 by 30 text in a 200 by 40 box has fit 2/3, so it shows as 200 by 20 with dx 0 and dy
    // 10.
    const float shownWidth = textSize_.width * fit, shownHeight = textSize_.height * fit;
    float dx = 0;
    if (alignment_ == TextHAlignment::CENTER) dx = (box.width - shownWidth) / 2;
    if (alignment_ == TextHAlignment::RIGHT) dx = box.width - shownWidth;
    const float dy = (box.height - shownHeight) / 2;
    DrawState placed = state;
    placed.transform = state.transform.concat(AffineTransform{fit, 0, 0, fit, dx, dy});

    TextCommand cmd;
    cmd.text = shown;
    cmd.fontFile = fontFile_;
    cmd.fontSize = fontSize_;
    // The unscaled size, because the transform already does the shrinking.
    cmd.box = textSize_;
    cmd.textColor = placeholder ? placeholderColor_ : textColor_;
    cmd.tint = getColor();
    ctx.drawText(placed, cmd);
}

// ---- TextInput --------------------------------------------------------------------------------

TextInput& TextInput::instance() {
    static TextInput input;
    return input;
}

bool TextInput::inputOn() { return Director::getInstance()->getEventDispatcher()->isEnabled(); }

bool TextInput::reachable(const TextField* field) { return Director::getInstance()->getEventDispatcher()->reachesNode(field); }

void TextInput::attach(TextField* field) {
    // Attaching the focused field again must not repeat its event.
    if (!field || focused_ == field) return;
    RefPtr<TextField> keep(field);
    const bool keyboardWasOpen = focused_ != nullptr;
    if (TextField* previous = focused_) {
        RefPtr<TextField> keepPrevious(previous);
        // Cleared before the event, so the old field's listener already sees it as detached.
        focused_ = nullptr;
        previous->emit(TextFieldEventType::DETACH_WITH_IME);
    }
    focused_ = field;
    // Moving from one field to another keeps the keyboard up.
    if (!keyboardWasOpen && keyboardListener_) keyboardListener_(true);
    field->emit(TextFieldEventType::ATTACH_WITH_IME);
}

// Does nothing unless this field has the focus, so one field leaving cannot close the keyboard for
// another. The focus is cleared first, then the keyboard closed, then the listener told if asked.
void TextInput::letGo(TextField* field, bool tell) {
    if (!field || focused_ != field) return;
    RefPtr<TextField> keep(field);
    focused_ = nullptr;
    if (keyboardListener_) keyboardListener_(false);
    if (tell) field->emit(TextFieldEventType::DETACH_WITH_IME);
}

// True means that a field has the focus, even if the input was ignored or refused; false means
// there was no field to take it.
bool TextInput::insertText(std::string_view utf8Text) {
    if (!focused_) return false;
    if (!inputOn()) {
        logDebug("text input ignored: input is switched off");
        return true;
    }
    if (!reachable(focused_)) {
        logDebug("text input ignored: the field is under a popup");
        return true;
    }
    focused_->insertText(utf8Text);
    return true;
}

bool TextInput::deleteBackward() {
    if (!focused_) return false;
    if (!inputOn()) {
        logDebug("text input ignored: input is switched off");
        return true;
    }
    if (!reachable(focused_)) {
        logDebug("text input ignored: the field is under a popup");
        return true;
    }
    focused_->deleteBackward();
    return true;
}

bool TextInput::closeIme() {
    if (!focused_) return false;
    // The field loses the focus in any case; its listener hears of it only while input is on and
    // the field can be reached.
    letGo(focused_, inputOn() && reachable(focused_));
    return true;
}

} // namespace ui

} // namespace zel
