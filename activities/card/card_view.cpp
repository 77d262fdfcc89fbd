// The greeting card: building the screen, the card and panel buttons, the name field, the back key.
#include "activities/card/card_view.h"

#include "app/Hand_Indication.h"
#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/event_log.h"
#include "menus/setting_panel.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace zel;

// Shows a greeting card whose design the child changes from a strip of thumbnails, with a name
// typed on top of it. The buttons share one handler, which tells them apart by tag: a thumbnail
// changes the card's picture and restyles the name to suit, while the panel button slides the
// strip and its background out or back in. The text field has its own handler, which filters
// digits and reacts when the keyboard closes. Places are kept in authored units and pass through
// fitted() on their way to a node, and togglePanel depends on this when it compares positions.
ZELVORA_REGISTER_SCREEN(card_view)

namespace {

struct NameLayout {
    Color3B colour;
    Vec2 position;  // authored; multiplied by the fit factors when used
};

constexpr Color3B kWhite{255, 255, 255};
constexpr Color3B kYellow{255, 255, 0};
constexpr Color3B kOrange{255, 127, 0};

// Where the name sits on each card design, and in which colour; index = card − 1.
constexpr NameLayout kNameLayout[card_view::kCards] = {
    {kWhite, {171, 840}}, {kYellow, {194, 697}}, {kWhite, {245, 645}}, {kOrange, {206, 763}}, {kYellow, {190, 729}},
    {kWhite, {246, 721}}, {kYellow, {230, 850}}, {kYellow, {249, 314}}, {kWhite, {244, 721}}, {kWhite, {252, 314}},
};

// Resting places of the sliding parts, authored.
constexpr float kStripShownY = 50, kStripHiddenY = -156;
const Vec2 kPanelBgShown{380, 104}, kPanelBgHidden{380, -30};
const Vec2 kButtonShown{384, 217}, kButtonHidden{384, 77};
// The strip's heights have names of their own because togglePanel reads the strip's y to learn
// whether the parts are at rest.
const Vec2 kStripShown{2, kStripShownY}, kStripHidden{2, kStripHiddenY};
constexpr float kSlideSeconds = 0.5f;

Vec2 fitted(Vec2 authored) { return {authored.x * game::fitX(), authored.y * game::fitY()}; }

// The text field takes its colours with an alpha, the layout table stores them without one.
Color4B opaque(const Color3B& c) { return Color4B{c.r, c.g, c.b, 255}; }

// A name starts at its place on the card and keeps the same margin from the right edge as it has
// from the left, so a long name never runs off the card.
float nameRoom(Vec2 authored) { return std::max(100.0f, 768 - 2 * authored.x); }

} // namespace

Scene* card_view::createScene() { return game::createScreenScene<card_view>(); }

bool card_view::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    // This screen overrides onBackKey to leave by itself, so the panel is told not to handle the
    // key.
    panel = game::attachPanel(this, panelClaim_, Cardview_setting, {.z = 100, .screenOwnsBackKey = true});
    hand = game::attachHand(this, handClaim_, card_view_hand, 100);

    card_sprite = createSprite(this, "card_use_1.png", fitted({384, 512}), fx, fy, 0);
    panel_bg = createSprite(this, "penal.png", fitted(kPanelBgShown), fx, 1.5f * fy, 2);

    // This picture belongs to the shown state, matching panel_hidden == 0; togglePanel swaps it on
    // each slide.
    panel_button = ui::Button::create("panel_close_2.png");
    panel_button->setScale(fx, fy);
    panel_button->setPosition(fitted(kButtonShown));
    addChild(panel_button, 1);
    // The tag follows directly after the thumbnails' 1 to 10, so one number is enough for
    // onButtonClick to tell the two kinds of button apart.
    panel_button->setTag(kPanelButtonTag);
    panel_button->addTouchEventListener([this](Ref* sender, ui::TouchEventType type) { onButtonClick(sender, type); });

    buildStrip();

    name_field = ui::TextField::create("Enter Name", "KrinkesDecorPERSONAL.ttf", 55);
    name_field->setPlaceHolderColor(opaque(kWhite));
    name_field->setMaxLength(kNameLimit);
    name_field->setMaxLengthEnabled(true);
    name_field->setTextHorizontalAlignment(ui::TextHAlignment::LEFT);
    name_field->setTextColor(Color4B{255, 255, 255, 255});
    // Anchored at the left edge, halfway up: the position marks where the name begins, and the
    // text grows to the right from there. nameRoom counts on this.
    name_field->setAnchorPoint({0, 0.5f});
    name_field->setPosition(fitted(kNameLayout[0].position));
    // Design 1 starts at x 171, which leaves 768 − 2 × 171 = 426 for the name. The lower limit of
    // 100 in nameRoom would only matter for a start beyond x 334.
    name_field->setMaxTextWidth(nameRoom(kNameLayout[0].position));
    addChild(name_field, 100);
    name_field->addEventListener([this](Ref* sender, ui::TextFieldEventType type) { AgeFieldEvent(sender, type); });

    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = true});
    return true;
}

// Builds the strip in its shown place, which must agree with panel_hidden starting at 0, or the
// first tap on the panel button would match neither case in togglePanel.
void card_view::buildStrip() {
    const float fx = game::fitX(), fy = game::fitY();
    thumb_strip = ui::ScrollView::create();
    thumb_strip->setPosition(fitted(kStripShown));
    thumb_strip->setScale(fx, fy);
    thumb_strip->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    thumb_strip->setBounceEnabled(true);
    thumb_strip->setTouchEnabled(true);
    thumb_strip->setScrollBarOpacity(0);
    thumb_strip->setContentSize(Size(790, 120));
    addChild(thumb_strip, 2);

    // The spacing follows the thumbnails' own width, whatever art is supplied.
    int acc = 20;
    for (int i = 1; i <= kCards; ++i) {
        auto* thumb = ui::Button::create("card_thumb_" + std::to_string(i) + ".png");
        thumb->setScale(fx, fy);
        thumb_strip->addChild(thumb, 3);
        thumb->setEnabled(true);
        thumb->setTag(i);
        thumb->addTouchEventListener([this](Ref* sender, ui::TouchEventType type) { onButtonClick(sender, type); });
        const Size size = thumb->getContentSize();
        // Each step is 1.1 thumbnail widths, cut to a whole number. With art 100 wide and fx = 1,
        // acc goes 20, 130, 240 and the first two thumbnails stand at x 45 and 155.
        acc = static_cast<int>(acc + 1.1 * size.width);
        // Ten steps of 1.1 widths make the 11. The size is set again on each pass, so the last
        // thumbnail's art decides it.
        thumb_strip->setInnerContainerSize(Size(11 * size.width, size.height));
        thumb->setPosition(fx * static_cast<float>(acc) - 85, fy * 55);
        thumbs[i - 1] = thumb;
    }
}

// ---- Buttons ----------------------------------------------------------------------------------

void card_view::onButtonClick(Ref* sender, ui::TouchEventType type) {
    // Presses, drags and cancelled touches also arrive here; acting on the release alone gives one
    // change per tap.
    if (type != ui::TouchEventType::ENDED) return;
    auto* button = dynamic_cast<Node*>(sender);
    if (!button) return;
    selected_tag = button->getTag();
    Tap_Sound();

    if (selected_tag >= 1 && selected_tag <= kCards) {
        // Tag 4 reads row 3: orange, at (206, 763), with 768 − 412 = 356 of room. The text already
        // typed is kept; only its look and place change.
        const NameLayout& layout = kNameLayout[selected_tag - 1];
        name_field->setTextColor(opaque(layout.colour));
        name_field->setPosition(fitted(layout.position));
        name_field->setMaxTextWidth(nameRoom(layout.position));
    }
    if (selected_tag == kPanelButtonTag) togglePanel();
    if (selected_tag <= kCards) {
        if (card_view_hand) card_view_hand->Particle(card_sprite->getPosition(), 0, false);
        card_sprite->setTexture("card_use_" + std::to_string(selected_tag) + ".png");
    }
}

// Only from a resting place: while the parts slide neither test matches, so the tap is ignored.
void card_view::togglePanel() {
    const float fy = game::fitY();
    // The comparisons below are exact, which works because fitted() forms the same product when it
    // places the strip. If the strip's placing changes, both sides must change together.
    const float stripY = thumb_strip->getPositionY();
    if (panel_hidden == 0 && stripY == kStripShownY * fy) {
        // Flipped as the slide starts, so from here on it names the place the parts are heading
        // for, while the strip's y tells whether they have arrived.
        panel_hidden = 1;
        panel_bg->runAction(MoveTo::create(kSlideSeconds, fitted(kPanelBgHidden)));
        thumb_strip->runAction(MoveTo::create(kSlideSeconds, fitted(kStripHidden)));
        // The button drops only to y 77 and so stays within reach to bring the parts back. The
        // three moves cover different distances in the same time and therefore end together.
        panel_button->runAction(MoveTo::create(kSlideSeconds, fitted(kButtonHidden)));
        panel_button->loadTextureNormal("panel_close.png");
    } else if (panel_hidden == 1 && stripY == kStripHiddenY * fy) {
        panel_hidden = 0;
        panel_bg->runAction(MoveTo::create(kSlideSeconds, fitted(kPanelBgShown)));
        thumb_strip->runAction(MoveTo::create(kSlideSeconds, fitted(kStripShown)));
        panel_button->runAction(MoveTo::create(kSlideSeconds, fitted(kButtonShown)));
        panel_button->loadTextureNormal("panel_close_2.png");
    }
}

// ---- The name ---------------------------------------------------------------------------------

void card_view::AgeFieldEvent(Ref* sender, ui::TextFieldEventType type) {
    auto* field = dynamic_cast<ui::TextField*>(sender);
    if (!field) return;
    if (type == ui::TextFieldEventType::INSERT_TEXT) {
        // Whole characters, not bytes: a name in Devanagari or with an emoji ends in a character
        // of several bytes, and cutting one of its bytes would leave broken text.
        const std::string text = field->getString();
        if (text.empty()) return;
        // The offset counts bytes: in "Anna7" it is 4, so ch is "7" and the field goes back to
        // "Anna". In "José" it is 3, and ch holds both bytes of the "é".
        const std::size_t last = utf8::lastCharacterOffset(text);
        const std::string ch = text.substr(last);
        const char32_t code = utf8::firstCodePoint(ch);
        logDebug("textfield lenth : " + std::to_string(utf8::length(text)));
        logDebug("ch : " + ch);
        logDebug("ascii : " + std::to_string(static_cast<std::uint32_t>(code)));
        // The comparison covers 0 to 9 of ASCII; digits of other scripts are kept.
        if (code >= U'0' && code <= U'9') field->setString(text.substr(0, last));
        return;
    }
    if (type == ui::TextFieldEventType::DETACH_WITH_IME) {
        if (card_view_hand) card_view_hand->Particle(fitted({384, 512}), 0.5f, true);
        if (Cardview_setting) Cardview_setting->OpenSetting_Pannal();
    }
}

// ---- Leaving ----------------------------------------------------------------------------------

void card_view::onBackKey() {
    // Input goes off before the change of screen, so that a second press during the one-second
    // fade does not start another.
    Touch_Disable();
    setKeyboardEnabled(false);
    game::replaceWithScreen("loading_add", Transition::fade(1.0f));
}
