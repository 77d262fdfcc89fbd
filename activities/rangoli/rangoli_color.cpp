// The rangoli screen: building it, the clipping arrangement of a page, the thumbnail strips.
#include "activities/rangoli/rangoli_color.h"

#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/event_log.h"

#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(rangoli_color)

namespace {

// Index = tag − 16.
constexpr Color3B kPalette[rangoli_color::kColours] = {
    {34, 22, 146}, {11, 68, 37},  {207, 0, 115},  {113, 1, 18},  {127, 139, 21}, {213, 71, 1},
    {17, 17, 17},  {1, 216, 1},   {1, 121, 214},  {199, 32, 255}, {205, 172, 110}, {255, 30, 85},
};

// Where the pattern sits, authored.
constexpr Vec2 kPatternCentre{384, 457};
constexpr Vec2 kBrushRest{200, 540};
constexpr float kBrushScale = 3;
const Vec2 kIconPositions[4] = {{}, {122, 821}, {409, 769}, {663, 774}};

// The strips, authored: where they sit and how big their window is.
constexpr Vec2 kStripPosition{2, 20};
const Size kStripSize{790, 150};
// Thumbnails are placed 85 units left of their running offset, whatever the fit.
constexpr float kThumbShift = 85;

std::string numbered(const char* pattern, int n) {
    std::string out = pattern;
    out.replace(out.find("%d"), 2, std::to_string(n));
    return out;
}

} // namespace

Scene* rangoli_color::createScene() { return game::createScreenScene<rangoli_color>(); }

Color3B rangoli_color::paletteColour(int tag) const {
    if (tag < kFirstColourTag || tag > kLastColourTag) return palette[0];
    return palette[tag - kFirstColourTag];
}

// ---- Building the screen ----------------------------------------------------------------------

bool rangoli_color::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    panel = game::attachPanel(this, panelClaim_, rangoli_setting, {.z = 1000});
    current_page = 1;
    current_colour = kFirstColourTag;
    for (int k = 0; k < kColours; ++k) palette[k] = kPalette[k];

    const Vec2 patternAt{kPatternCentre.x * fx, kPatternCentre.y * fy};
    mask = createSprite(this, "White_1.png", patternAt, fx, fy, 0);
    pen = createSprite(this, "pen_1.png", game::kParkingPosition, fx, fy, 100);
    pen->setAnchorPoint({0.75f, 1.0f});
    const Size penSize = pen->getContentSize();
    pen_tip = Sprite::create("pen_2.png");
    pen_tip->setPosition(penSize.width / 2, penSize.height / 2);
    pen_tip->setColor(paletteColour(kFirstColourTag));
    pen->addChild(pen_tip);
    outline = createSprite(this, "Outline_1.png", patternAt, fx, fy, 2);

    const Size win = Director::getInstance()->getWinSize();
    canvas = RenderTexture::create(static_cast<int>(win.width), static_cast<int>(win.height));
    canvas->setPosition(win.width / 2, win.height / 2);
    canvas->clear(0, 0, 0, 0);
    addChild(canvas, 1);
    brush = createSprite(this, "dummy_dot.png", {kBrushRest.x * fx, kBrushRest.y * fy}, kBrushScale * fx, kBrushScale * fy, -1);
    setup();

    for (int n = 1; n <= 3; ++n)
        icons[n] = createSprite(this, numbered("icon_%d.png", n), {kIconPositions[n].x * fx, kIconPositions[n].y * fy}, fx, fy, 21);
    icons[1]->runAction(RepeatForever::create(
        Sequence::create({ScaleTo::create(0.5f, 0.9f * fx, 0.9f * fy), ScaleTo::create(0.5f, fx, fy)})));

    page_strip = buildStrip("thumb_item_page_%d.png", kPages, 1, 5, 1.0f, 15.2f, 60);
    colour_strip = buildStrip("thumb_item_color_%d.png", kColours, kFirstColourTag, 20, 1.2f, 15, 60);
    lamp_strip = buildStrip("thumb_item_diva_%d.png", kLampKinds, kFirstLampTag, 20, 1.2f, 13, 65);
    colour_strip->setVisible(false);
    lamp_strip->setVisible(false);

    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = true});

    for (ui::ScrollView* strip : {page_strip, colour_strip, lamp_strip}) strip->scrollToRight(1.0f, false);
    return true;
}

ui::ScrollView* rangoli_color::buildStrip(const char* imagePattern, int count, int firstTag, int accStart, float advance,
                                          float innerWidths, float y) {
    const float fx = game::fitX(), fy = game::fitY();
    auto* strip = ui::ScrollView::create();
    strip->setPosition(kStripPosition.x * fx, kStripPosition.y * fy);
    strip->setScale(fx, fy);
    strip->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    strip->setBounceEnabled(true);
    strip->setTouchEnabled(true);
    strip->setScrollBarOpacity(0);
    strip->setContentSize(kStripSize);
    addChild(strip, 2);

    // The spacing follows the thumbnails' own size, whatever art is supplied.
    int acc = accStart;
    for (int i = 1; i <= count; ++i) {
        auto* thumb = ui::Button::create(numbered(imagePattern, i));
        thumb->setScale(fx, fy);
        strip->addChild(thumb, 3);
        thumb->setEnabled(true);
        thumb->setTag(firstTag + i - 1);
        thumb->addTouchEventListener([this](Ref* sender, ui::TouchEventType type) { onButtonClick(sender, type); });
        const Size size = thumb->getContentSize();
        acc = static_cast<int>(static_cast<float>(acc) + advance * size.width);
        strip->setInnerContainerSize(Size(innerWidths * size.width, size.height));
        thumb->setPosition(fx * static_cast<float>(acc) - kThumbShift, fy * y);
    }
    return strip;
}

// ---- The page's clipping arrangement ----------------------------------------------------------

// The paint lies under the background everywhere but in the page's white areas: the background
// is drawn after the canvas, through an inverted clip on a copy of the mask, so it hides the paint
// except where the mask is white, and the outline goes over both. The outer clip holds all of it
// to the background's own rectangle.
void rangoli_color::setup() {
    mask->setTexture(numbered("White_%d.png", current_page));
    outline->setTexture(numbered("Outline_%d.png", current_page));

    Sprite* background = Sprite::create("rangoli_Background.png");
    background->setAnchorPoint({0, 0});

    pattern_clip = ClippingNode::create();
    const Size bg = background->getContentSize();
    pattern_clip->setContentSize(Size(bg.width * background->getScaleX(), bg.height * background->getScaleY()));
    pattern_clip->setAnchorPoint({0.5f, 0.5f});
    const Size layer = getContentSize();
    pattern_clip->setPosition(layer.width / 2, layer.height / 2);
    pattern_clip->setStencil(background);

    background_clip = ClippingNode::create();
    background_clip->setInverted(true);
    background_clip->setAlphaThreshold(0.05f);
    background_clip->addChild(background, 1);
    stencil_holder = Node::create();
    Sprite* maskCopy = Sprite::create(numbered("White_%d.png", current_page));
    maskCopy->setPosition(kPatternCentre);
    stencil_holder->addChild(maskCopy);
    background_clip->setStencil(stencil_holder);

    pattern_clip->addChild(background_clip, 1);
    addChild(pattern_clip, 1);
}

// ---- Thumbnails -------------------------------------------------------------------------------

void rangoli_color::onButtonClick(Ref* sender, ui::TouchEventType type) {
    if (type != ui::TouchEventType::ENDED) return;
    auto* thumb = dynamic_cast<Node*>(sender);
    if (!thumb) return;
    last_tag = thumb->getTag();
    Tap_Sound();

    if (last_tag <= kPages) {
        // The old arrangement goes whole: the stencil holder and the background are held only by
        // the clips, so they go with them.
        pattern_clip->removeFromParent();
        background_clip->removeFromParent();
        stencil_holder->removeFromParent();
        canvas->clear(0, 0, 0, 0);
        current_page = last_tag;
        setup();
    } else if (last_tag <= kLastColourTag) {
        current_colour = last_tag;
        pen_tip->setColor(paletteColour(current_colour));
    } else {
        lamp_kind = last_tag % 30;
        if (lamp_count <= kMaxLamps - 1) create_spine();
    }
}
