// Gift wrapping: building the table, the tools and their strips, choosing the gift's parts, Done,
// the menu button and the back key.
#include "activities/gift/GiftView.h"

#include "app/Hand_Indication.h"
#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/event_log.h"

#include <cstdio>
#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(GiftView)

namespace {

// What each tool puts on the gift. The parts that depend on the box (ribbon, paper) are drawn to
// fit each box's shape, so their images carry the box's number.
struct ToolPart {
    int thumbMiddle;    // middle number of the thumbnails' names at creation
    const char* first;  // the part's image before anything is chosen
    Vec2 position;      // authored
    int z;
    float stripY;       // authored height of the tool's strip
};
const ToolPart kParts[GiftView::kTools] = {
    {0, "Gift_use_1_1.png", {384, 370}, 0, 0},                 // box
    {2, "Gift_Box_1_Use_Ribbon_1.png", {384, 370}, 1, 0},      // ribbon: thumbnails follow the box
    {0, "Gift_use_3_1.png", {374, 430}, 2, 0},                 // sticker
    {0, "Gift_Box_1_Use_Texture_1.png", {384, 370}, 0, 20},    // paper, over the box (same z, added later)
    {0, "Gift_Thumb_5_0_1.png", {422, 422}, 1, 0},             // bow: its thumbnail is also its image
};

constexpr float kIconX0 = 125, kIconStep = 129, kIconY = 950;
constexpr float kStripX = 70, kStripWidth = 630;
// Thumbnails sit 1.2 widths apart. In double: in float 5 × 1.2 widths of 105 overshoot 630, and
// the truncated steps would drift one unit from the layout the art is drawn for.
constexpr double kThumbPitch = 1.2;

// Praise 7 times in 12, in this screen's own order.
const char* const kGiftPraiseSounds[] = {"perfect.mp3",   "Vary_Good.mp3", "Well_Done.mp3", "amzing.mp3",
                                         "Excellent.mp3", "GOOD_JOB.mp3",  "owsome.mp3"};
const game::FeedbackTable kGiftPraise{12, kGiftPraiseSounds, 7};

std::string formatted(const char* pattern, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

Vec2 fitted(Vec2 authored) { return {authored.x * game::fitX(), authored.y * game::fitY()}; }

void playOnce(const char* file) { AudioEngine::instance().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

// Grows to 1.1 × `base` in 0.2 s and back in 0.2 s.
ActionInterval* pulse(float base) {
    return Sequence::create({ScaleTo::create(0.2f, 1.1f * base), ScaleTo::create(0.2f, base)});
}

} // namespace

Scene* GiftView::createScene() { return game::createScreenScene<GiftView>(); }

std::string GiftView::thumbFile(int tool, int middle, int index) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Gift_Thumb_%d_%d_%d.png", tool + 1, middle, index + 1);
    return buf;
}

std::string GiftView::itemFile(int tool, int box, int index) {
    switch (tool) {
    case kBoxTool: return formatted("Gift_use_%d_%d.png", 1, index + 1);
    case kRibbonTool: return formatted("Gift_Box_%d_Use_Ribbon_%d.png", box + 1, index + 1);
    case kStickerTool: return formatted("Gift_use_%d_%d.png", 3, index + 1);
    case kPatternTool: return formatted("Gift_Box_%d_Use_Texture_%d.png", box + 1, index + 1);
    case kBowTool: return formatted("Gift_Thumb_%d_0_%d.png", 5, index + 1);
    default: return {};
    }
}

// ---- Building the table -----------------------------------------------------------------------

bool GiftView::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();
    setPraise(kGiftPraise);

    current_tool = kNoToolYet;
    hand = game::attachHand(this, handClaim_, Gift_Hint, 100);

    const Size win = Director::getInstance()->getWinSize();
    background = createSprite(this, "Gift_BG.png", {win.width / 2, win.height / 2}, fx, fy, 0);
    bottom_panel = createSprite(this, "Gift_Panel.png", fitted({384, 95}), 1.05f * fx, fy, 0);
    // The same panel upside down along the top, behind the tools.
    top_panel = createSprite(this, "Gift_Panel.png", fitted({384, 939}), 1.1f * fx, -fy, 0);

    for (int t = 0; t < kTools; ++t) buildTool(t);

    // The first tool pulses for good, until the child opens it.
    const float avg = game::fitAverage();
    tool_icons[kBoxTool]->setOpacity(255);
    tool_icons[kBoxTool]->runAction(RepeatForever::create(pulse(avg)));

    tool_complete_fx = ParticleSystem::create("MV_ToolCompleteParticle.plist");
    tool_complete_fx->setPosition(fitted({512, 384}));
    tool_complete_fx->setScale(fx, fy);
    addChild(tool_complete_fx, 100);
    tool_complete_fx->stopSystem();

    menu_button = MenuItemImage::create("Btn_Menu.png", "Btn_Menu.png", [this](Ref*) { levelAction(); });
    menu_button->setScale(fx, fy);
    menu_holder = Menu::create(menu_button);
    menu_holder->setPosition(fitted({68, 798}));
    addChild(menu_holder, 98);

    // Invisible (scale 0, so it takes no touches) until the ribbon tool is opened.
    done_button = MenuItemImage::create("Btn_Done.png", "Btn_Done.png", [this](Ref*) { doneAction(); });
    done_button->setScale(0);
    done_holder = Menu::create(done_button);
    done_holder->setPosition(fitted({700, 798}));
    addChild(done_holder, 98);

    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = true});
    return true;
}

void GiftView::buildTool(int t) {
    const float fx = game::fitX(), fy = game::fitY(), avg = game::fitAverage();
    const ToolPart& part = kParts[t];

    Sprite* icon = createSprite(this, "Gift_Tool_" + std::to_string(t + 1) + ".png", fitted({kIconX0 + kIconStep * t, kIconY}),
                                fx, fy, 0);
    icon->setOpacity(kLockedOpacity);
    tool_icons[t] = icon;

    auto* strip = ui::ScrollView::create();
    strip->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    strip->setScale(avg);
    strip->setBounceEnabled(true);
    strip->setTouchEnabled(true);
    strip->setVisible(false);
    strip->setPosition(fitted({kStripX, part.stripY}));
    strip->setScrollBarOpacity(0);
    addChild(strip, 0);
    tool_strips[t] = strip;

    for (int j = 0; j < kThumbs; ++j) {
        auto* thumb = ui::Button::create(thumbFile(t, part.thumbMiddle, j));
        thumb->setEnabled(true);
        thumb->setTag(10 * t + j);
        thumb->addTouchEventListener([this](Ref* sender, ui::TouchEventType type) { touchEvent(sender, type); });
        strip->addChild(thumb);
        thumbs[t][j] = thumb;
    }

    // The strip is as tall as its thumbnails, and its content room for five of them.
    const Size first = thumbs[t][0]->getContentSize();
    strip->setContentSize(Size(kStripWidth, first.height));
    const double innerWidth = first.width * kThumbPitch * kThumbs;
    strip->setInnerContainerSize(Size(static_cast<float>(innerWidth), first.height));

    // Right to left from the far end, so the first thumbnail is the one nearest the right edge.
    double s = innerWidth - 0.5 * first.width;
    for (int j = 0; j < kThumbs; ++j) {
        ui::Button* thumb = thumbs[t][j];
        s = static_cast<int>(s);
        thumb->setPosition(fx * static_cast<float>(s), thumb->getContentSize().height / 2);
        s -= kThumbPitch * thumb->getContentSize().width;
    }

    Sprite* item = createSprite(this, part.first, fitted(part.position), fx, fy, part.z);
    item->setVisible(false);
    item_sprites[t] = item;
}

// ---- Opening a tool ---------------------------------------------------------------------------

bool GiftView::onTouchBegan(Touch*) {
    for (int t = 0; t < kTools; ++t) {
        if (t == current_tool) continue;
        if (hits(tool_icons[t]) && tool_icons[t]->getOpacity() == 255) {
            openTool(t);
            break;
        }
    }
    return true;
}

void GiftView::pulseOnce(Node* icon) {
    icon->stopAllActions();
    icon->runAction(pulse(game::fitAverage()));
}

void GiftView::openTool(int t) {
    Tap_Sound();
    pulseOnce(tool_icons[t]);
    current_tool = t;
    for (auto* strip : tool_strips) strip->setVisible(false);
    tool_strips[t]->setVisible(true);

    if (t == kRibbonTool) {
        done_button->setScale(game::fitAverage());
        // The ribbons on offer are the ones that fit the chosen box.
        for (int j = 0; j < kThumbs; ++j) thumbs[kRibbonTool][j]->loadTextureNormal(thumbFile(kRibbonTool, box_choice + 1, j));
    }
}

// ---- Choosing a part --------------------------------------------------------------------------

void GiftView::touchEvent(Ref* sender, ui::TouchEventType type) {
    if (type != ui::TouchEventType::ENDED) return;
    auto* thumb = dynamic_cast<Node*>(sender);
    if (!thumb) return;
    if (current_tool < 0 || current_tool >= kTools) return;

    Sprite* item = item_sprites[current_tool];
    Tap_Sound();
    playOnce("tool_particle.mp3");
    tool_complete_fx->setPosition(item->getPosition());
    tool_complete_fx->resetSystem();
    Appriciation();
    item->setVisible(true);

    const int j = thumb->getTag() % 10;
    switch (current_tool) {
    case kBoxTool:
        box_choice = j;
        item->setTexture(itemFile(kBoxTool, box_choice, j));
        tool_icons[kRibbonTool]->setOpacity(255);
        // A new box starts the decoration over; the tools already unlocked stay so.
        for (int t : {kRibbonTool, kStickerTool, kPatternTool, kBowTool}) item_sprites[t]->setVisible(false);
        break;
    case kRibbonTool:
    case kStickerTool:
    case kPatternTool:
        item->setTexture(itemFile(current_tool, box_choice, j));
        tool_icons[current_tool + 1]->setOpacity(255);
        break;
    case kBowTool: item->setTexture(itemFile(kBowTool, box_choice, j)); break;
    default: break;
    }
}

void GiftView::Appriciation() { appriciation(); }

// ---- Leaving ----------------------------------------------------------------------------------

void GiftView::doneAction() {
    if (leaving_) return;
    leaving_ = true;
    const float fx = game::fitX(), fy = game::fitY();
    Tap_Sound();
    if (Gift_Hint) Gift_Hint->Particle(fitted({384, 512}), 0.2f, true);
    done_button->runAction(Sequence::create({ScaleTo::create(0.1f, 0.9f * fx, 0.9f * fy), ScaleTo::create(0.1f, fx, fy)}));
    scheduleOnce([this](float) { replace_level(); }, 1.0f, "replace_level");
    isWhichLevel = 9;
}

void GiftView::levelAction() {
    if (leaving_) return;
    leaving_ = true;
    const float fx = game::fitX(), fy = game::fitY();
    Tap_Sound();
    menu_button->runAction(Sequence::create({ScaleTo::create(0.1f, 0.9f * fx, 0.9f * fy), ScaleTo::create(0.1f, fx, fy),
                                             CallFunc::create([this] { replace_level(); })}));
}

void GiftView::replace_level() {
    if (replaced_) return;
    replaced_ = true;
    game::replaceWithScreen(isWhichLevel > 7 ? "Video_View" : "loading_add", Transition::none());
}

void GiftView::onBackKey() {
    // Once Done or the menu button has sent the child on, the story's end is already on its way.
    if (leaving_) return;
    leaving_ = true;
    Touch_Disable();
    setKeyboardEnabled(false);
    game::replaceWithScreen("loading_add", Transition::fade(1.0f));
}
