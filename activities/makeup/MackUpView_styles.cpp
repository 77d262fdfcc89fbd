// The makeup level: touches on the strip (tap a thumbnail, drag the strip) and the style changes.
#include "activities/makeup/MackUpView.h"

#include "activities/makeup/makeup_categories.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/event.h"
#include "engine/random.h"

#include <algorithm>

using namespace zel;

namespace {
constexpr float kBounceHeight = 10;
constexpr int kBounceJumps = 2;
constexpr float kBounceSeconds = 1.0f;
constexpr float kSparkleDelay = 0.1f;
const Vec2 kStarsFrom{384, 1024};  // unscaled
} // namespace

// ---- Touches ----------------------------------------------------------------------------------

// The thumbnails are tested in the strip's own space: a point of the screen maps to the thumbnail
// drawn under it wherever the strip has been dragged, so nothing far off screen can be hit.
void MackUpView::updateTouchPoints() {
    Touch_Pos = touchPoint;
    Strip_Touch_Pos = Thumb_Strip->convertFromNode(this, Touch_Pos);
}

bool MackUpView::onTouchBegan(Touch* touch) {
    // One finger at a time: a second one would drag the strip from under the first.
    if (touchId_ >= 0) return false;
    touchId_ = touch->getId();
    updateTouchPoints();
    for (const Sprite* thumb : Thumbs)
        if (thumb->getBoundingBox().containsPoint(Strip_Touch_Pos)) {
            Tap_Armed = true;
            break;
        }
    if (hits(Thumb_Bar)) Strip_Drag = true;
    return true;
}

void MackUpView::onTouchMoved(Touch* touch) {
    if (touch->getId() != touchId_) return;
    Touch_Pos = touchPoint;
    if (!Strip_Drag) return;
    const float limit = kStripLeftLimit * game::fitX();
    const float x = std::clamp(Thumb_Strip->getPositionX() + touch->getDelta().x, limit, 0.0f);
    Thumb_Strip->setPosition(x, 0);
    if (touch->getLocation().distance(touch->getPreviousLocation()) > kTapSlop) Tap_Armed = false;
}

void MackUpView::onTouchEnded(Touch* touch) {
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    updateTouchPoints();
    Strip_Drag = false;
    if (!Tap_Armed) return;
    Tap_Armed = false;
    // Every thumbnail under the finger, not only the first: neighbours never overlap with the
    // shipped widths, but other art might.
    for (Sprite* thumb : Thumbs) {
        if (!thumb->getBoundingBox().containsPoint(Strip_Touch_Pos)) continue;
        Tap_Sound();
        if ((random::arc4() & 3u) == 0) appriciation();
        const int tag = thumb->getTag();
        switch (categoryOfTag(tag)) {
        case 0: EyeBallChange(tag); break;
        case 1: EyeLashChange(tag); break;
        case 2: EyeShadowChange(tag); break;
        case 3: BlushChange(tag); break;
        case 4: LipsChange(tag); break;
        case 5: EaringChange(tag); break;
        case 6: NaclashChange(tag); break;
        case 7: HairChange(tag); break;
        case 8: TikaChange(tag); break;
        case 9: NathChange(tag); break;
        default: break;
        }
    }
}

void MackUpView::onTouchCancelled(Touch* touch) {
    if (touch->getId() != touchId_) return;
    // The system took the finger: neither a tap nor a drag any more.
    touchId_ = -1;
    Tap_Armed = false;
    Strip_Drag = false;
}

// ---- Styles -----------------------------------------------------------------------------------

void MackUpView::EyeBallChange(int tag) { changeStyle(0, tag); }
void MackUpView::EyeLashChange(int tag) { changeStyle(1, tag); }
void MackUpView::EyeShadowChange(int tag) { changeStyle(2, tag); }
void MackUpView::BlushChange(int tag) { changeStyle(3, tag); }
void MackUpView::LipsChange(int tag) { changeStyle(4, tag); }
void MackUpView::EaringChange(int tag) { changeStyle(5, tag); }
void MackUpView::NaclashChange(int tag) { changeStyle(6, tag); }
void MackUpView::HairChange(int tag) { changeStyle(7, tag); }
void MackUpView::TikaChange(int tag) { changeStyle(8, tag); }
void MackUpView::NathChange(int tag) { changeStyle(9, tag); }

void MackUpView::changeStyle(int c, int tag) {
    const int style = tag - categoryBase(c);
    if (style < 1 || style > kStyles) return;
    const makeup::Category& cat = makeup::kCategories[c];
    const float fx = game::fitX(), fy = game::fitY();
    // Settles a bouncing thumbnail wherever its jump had it.
    for (int n = 1; n <= kStyles; ++n) {
        Sprite* thumb = Thumbs[thumbIndex(c, n)];
        thumb->stopAllActions();
        thumb->setPositionY(cat.thumbY * fy);
    }
    countChoice(c);

    int& chosen = *cat.global;
    if (chosen == style) {
        chosen = 0;
        Style_Sprites[c]->setTexture(styleFile(c, 0));
        return;
    }
    Thumbs[thumbIndex(c, style)]->runAction(
        RepeatForever::create(JumpBy::create(kBounceSeconds, Vec2(0, 0), kBounceHeight, kBounceJumps)));
    chosen = style;
    Style_Sprites[c]->setTexture(styleFile(c, chosen));
    for (int k = 0; k < cat.sparkleCount; ++k)
        if (MV_Indication[k])
            MV_Indication[k]->Particle({cat.sparkles[k].x * fx, cat.sparkles[k].y * fy}, kSparkleDelay, false);
}

// The level is complete the first time every category has been chosen in this visit; marking the
// completing category 3 keeps any later choice from opening the panel again.
void MackUpView::countChoice(int c) {
    if (Category_Done[c] == kNeverChosen) Category_Done[c] = kChosen;
    if (Category_Done[c] != kChosen) return;
    for (int other = 0; other < kCategories; ++other)
        if (other != c && Category_Done[other] != kChosen) return;
    if (MackUpSetting) MackUpSetting->OpenSetting_Pannal();
    Category_Done[c] = kCompletedHere;
    if (MV_Indication[0]) MV_Indication[0]->Particle(kStarsFrom, kSparkleDelay, true);
}
