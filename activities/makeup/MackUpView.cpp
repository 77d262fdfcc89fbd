// The makeup level: the category table, building the face and the thumbnail strip, the layout
// cursor. Touches and the style changes are in MackUpView_styles.cpp.
#include "activities/makeup/MackUpView.h"

#include "activities/makeup/makeup_categories.h"
#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"

#include <cmath>
#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(MackUpView)

namespace makeup {

const Category kCategories[MackUpView::kCategories] = {
    {&EyeBall, "MV_Eyeball_Thumb_", 85, "MV_Eyeball_Use_", {408, 577}, 2, {{319, 569}, {498, 572}},
     {{1, 10}, true, {0.5, 10}, {0, 0}}},
    {&EyeLash, "MV_Eyelash_Thumb_", 110, "MV_Eyelash_Use_", {406, 586}, 2, {{319, 569}, {498, 572}},
     {{1, 60}, true, {1, 60}, {-1, 40}}},
    {&EyeShadow, "MV_Eyeshadow_thumb1_", 100, "MV_Eyeshadow_Use_", {406, 600}, 2, {{319, 569}, {498, 572}},
     {{1, 10}, false, {}, {0.5, 0}}},
    {&Blush, "MV_Blash_Thumb_", 90, "MV_Blash_Use_", {410, 492}, 2, {{297, 438}, {521, 444}},
     {{1, 5}, false, {}, {0.5, 0}}},
    {&Lips, "MV_Lips_Thumb_", 100, "MV_Lips_Use_", {404, 424}, 1, {{403, 422}, {}},
     {{1, 40}, true, {1, 40}, {-0.5, 0}}},
    {&Earing, "MV_Earing_Thumb_", 100, "MV_Earing_Use_", {398, 447}, 2, {{247, 443}, {567, 443}},
     {{1, 10}, true, {0.5, 0}, {0, 0}}},
    {&Neclash, "MV_Neclash_Thumb_", 100, "MV_Neclash_Use_", {421, 228}, 1, {{418, 225}, {}},
     {{1, 10}, true, {0.5, -10}, {0, 0}}},
    {&Hair, "MV_Hair_Thumb_", 120, "MV_Hair_Use_", {385, 512}, 1, {{397, 816}, {}},
     {{1, 15}, true, {1, -15}, {0, 0}}},
    // Tika and nose ring are the two whose step after the category is special (see the cursor).
    {&Tika, "MV_Thumb_Tika_", 100, "MV_Tika_Use_", {408, 640}, 1, {{408, 658}, {}},
     {{1, 30}, true, {1, -30}, {-0.5, 0}}},
    {&Nath, "MV_Nuth_Thumb_", 100, "MV_Nuth_Use_", {500, 522}, 1, {{431, 487}, {}},
     {{1, 10}, false, {}, {0, 0}}},
};

} // namespace makeup

namespace {

constexpr int kTika = 8, kNoseRing = 9;

// Drawing order on the face after the eyes, the face itself and the brows.
constexpr int kFaceOrder[] = {2, 1, 3, 4, 6, 8, 7, 5, 9};

// X = integer part of (X + a), worked out in floating point as the strip always was.
int advance(int x, double a) { return static_cast<int>(static_cast<double>(x) + a); }

} // namespace

Scene* MackUpView::createScene() { return game::createScreenScene<MackUpView>(); }

int MackUpView::categoryOfTag(int tag) {
    for (int c = 0; c < kCategories; ++c)
        if (tag > categoryBase(c) && tag <= categoryBase(c) + kStyles) return c;
    return -1;
}

int& MackUpView::categoryGlobal(int c) { return *makeup::kCategories[c].global; }

std::string MackUpView::styleFile(int c, int style) {
    return makeup::kCategories[c].styleFile + std::to_string(style) + ".png";
}

std::string MackUpView::thumbFile(int c, int n) { return makeup::kCategories[c].thumbFile + std::to_string(n) + ".png"; }

// ---- Building ---------------------------------------------------------------------------------

bool MackUpView::init() {
    if (!ScreenLayer::init()) return false;
    Tap_Armed = false;
    how_open = 1;

    panel = game::attachPanel(this, panelClaim_, MackUpSetting, {.z = 100});
    for (int h = 0; h < 2; ++h) hands[h] = game::attachHand(this, handClaims_[h], MV_Indication[h], 100);

    const float fx = game::fitX(), fy = game::fitY();
    Makeup_Bg = createSprite(this, "MV_bg.png", {384 * fx, 512 * fy}, fx, fy, 0);
    Face_Layer = Layer::create();
    addChild(Face_Layer);
    buildFace();

    Thumb_Bar = createSprite(this, "MV_penal.png", {383 * fx, 90 * fy}, fx, fy, 0);
    Thumb_Strip = Layer::create();
    Thumb_Strip->setPosition(kStripStartX, 0);
    addChild(Thumb_Strip);
    Thumb_Strip->runAction(MoveTo::create(3.0f, Vec2(0, 0)));
    buildStrip();

    applySkeleton({.registerTouch = true, .inputOffAtStart = true, .inputDelay = 1.0f, .keyBack = true, .bannerFit = true});
    return true;
}

void MackUpView::buildFace() {
    const float fx = game::fitX(), fy = game::fitY();
    auto place = [&](const std::string& file, Vec2 at) { return createSprite(Face_Layer, file, {at.x * fx, at.y * fy}, fx, fy, 0); };
    auto style = [&](int c) {
        const makeup::Category& cat = makeup::kCategories[c];
        Style_Sprites[c] = place(styleFile(c, *cat.global), cat.stylePosition);
    };
    // The eyeballs show through the face's open eyes, so they go under it.
    place("MV_eyew.png", {409, 577});
    style(0);
    place("MV_charecter.png", {384, 512});
    place("MV_eyebrow.png", {407, 639});
    for (int c : kFaceOrder) style(c);
}

void MackUpView::buildStrip() {
    const float fx = game::fitX(), fy = game::fitY();
    float widths[kThumbs] = {};
    for (int c = 0; c < kCategories; ++c)
        for (int n = 1; n <= kStyles; ++n) {
            Sprite* thumb = Sprite::create(thumbFile(c, n));
            thumb->setScale(fx, fy);
            thumb->setTag(thumbTag(c, n));
            Thumb_Strip->addChild(thumb);
            Thumbs[thumbIndex(c, n)] = thumb;
            widths[thumbIndex(c, n)] = thumb->getContentSize().width;
        }
    int x[kThumbs] = {};
    layoutThumbs(widths, x);
    for (int c = 0; c < kCategories; ++c)
        for (int n = 1; n <= kStyles; ++n)
            Thumbs[thumbIndex(c, n)]->setPosition(static_cast<float>(x[thumbIndex(c, n)]) * fx,
                                                  makeup::kCategories[c].thumbY * fy);
}

// The gaps were tuned by eye per category: a step after every thumbnail, an extra step after the
// fifth and the tenth (which splits a category into two groups of five), and a step after the
// category. The tika's closing step keeps its fraction, and the nose rings are then placed from
// that float rather than from the cursor.
void MackUpView::layoutThumbs(const float (&widths)[kThumbs], int (&x)[kThumbs]) {
    int cursor = 90;
    double tikaEnd = 0;
    for (int c = 0; c < kCategories; ++c) {
        const makeup::Layout& l = makeup::kCategories[c].layout;
        const double w10 = widths[thumbIndex(c, kStyles)];
        if (c == kNoseRing) {
            double f = tikaEnd;
            for (int n = 1; n <= kStyles; ++n) {
                const int at = static_cast<int>(f);
                x[thumbIndex(c, n)] = at;
                f = widths[thumbIndex(c, n)] + at + 10;
            }
            break;
        }
        for (int n = 1; n <= kStyles; ++n) {
            const double w = widths[thumbIndex(c, n)];
            x[thumbIndex(c, n)] = cursor;
            cursor = advance(cursor, l.after.of(w));
            if (l.hasExtra && (n == 5 || n == kStyles)) cursor = advance(cursor, l.extra.of(w));
        }
        if (c == kTika)
            tikaEnd = cursor + l.afterCategory.of(w10);
        else
            cursor = advance(cursor, l.afterCategory.of(w10));
    }
}
