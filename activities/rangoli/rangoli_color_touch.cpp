// The rangoli screen's touches: the tool icons, painting with the pen, the painting sound.
#include "activities/rangoli/rangoli_color.h"

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/event.h"

using namespace zel;

namespace {

// From the finger to the pen's tip (the pen hangs below and left of the finger), unscaled.
constexpr Vec2 kTipOffset{-35, -192};
// About the length of the painting sound: it is not started again while it may still be playing.
constexpr float kPencilSoundGuard = 1.34f;

} // namespace

bool rangoli_color::onTouchBegan(Touch* touch) {
    // One finger at a time: a second one would paint a stroke from the first finger's point or
    // take the first one's lamp. A finger lifted while input was off never reported it; it must
    // not keep the screen from taking the next one.
    if (fingerId_ >= 0) {
        if (Director::getInstance()->isTouchDown(fingerId_)) return false;
        liftFinger();
    }
    fingerId_ = touch->getId();
    const Vec2 p = touchPoint;
    for (int n = 1; n <= 3; ++n) {
        if (!hits(icons[n])) continue;
        chooseTool(n);
        return true;
    }
    grabLampsUnder(p);
    return true;
}

void rangoli_color::chooseTool(int tool) {
    const float fx = game::fitX(), fy = game::fitY();
    active_tool = tool;
    Tap_Sound();
    for (int n = 1; n <= 3; ++n) {
        icons[n]->stopAllActions();
        // A pulse stopped half way would leave the icon shrunk.
        icons[n]->setScale(fx, fy);
    }
    // The icon of the next step pulses: after the pages the colours, after those the lamps.
    Sprite* next = icons[tool == kPagesTool ? kColoursTool : kLampsTool];
    next->runAction(RepeatForever::create(
        Sequence::create({ScaleTo::create(0.2f, 0.95f * fx, 0.95f * fy), ScaleTo::create(0.2f, fx, fy)})));

    ui::ScrollView* strip = stripOfTool(tool);
    if (strip->isVisible()) return;
    for (ui::ScrollView* other : {page_strip, colour_strip, lamp_strip}) other->setVisible(other == strip);
    strip->scrollToLeft(1.0f, false);
}

ui::ScrollView* rangoli_color::stripOfTool(int tool) const {
    switch (tool) {
    case kPagesTool: return page_strip;
    case kColoursTool: return colour_strip;
    default: return lamp_strip;
    }
}

void rangoli_color::onTouchMoved(Touch* touch) {
    if (touch->getId() != fingerId_) return;
    const Vec2 p = touchPoint;
    if (grabbed_lamp > 0) {
        dragGrabbedLamp(p);
        return;
    }
    if (active_tool != kColoursTool) return;
    pen->setPosition(p);
    paintStroke(p, convertToNodeSpace(touch->getPreviousLocation()));
    followWithSound(p);
}

// One stamp per unit of the finger's way, from the current point back towards the previous one,
// so a fast finger leaves a solid line and not a row of dots.
void rangoli_color::paintStroke(const Vec2& current, const Vec2& previous) {
    const float d = current.distance(previous);
    canvas->begin();
    if (d > 1) {
        const Color3B colour = paletteColour(current_colour);
        for (int i = 0; static_cast<float>(i) < d; ++i) {
            brush->setPosition(current + kTipOffset + (previous - current) * (static_cast<float>(i) / d));
            brush->setColor(colour);
            brush->visit();
        }
    }
    canvas->end();
}

void rangoli_color::followWithSound(const Vec2& p) {
    if (mask->getBoundingBox().containsPoint(p)) {
        if (pencil_sound_on) return;
        pencil_sound_on = true;
        pencil_sound_id = AudioEngine::instance().playEffect("pencil_color.mp3", false, 1.0f, 0.0f, 1.0f);
        scheduleOnce([this](float) { Sound_Allow(); }, kPencilSoundGuard, "Sound_Allow");
    } else {
        AudioEngine::instance().stopEffect(pencil_sound_id);
    }
}

void rangoli_color::Sound_Allow() { pencil_sound_on = false; }

void rangoli_color::onTouchEnded(Touch* touch) {
    if (touch->getId() != fingerId_) return;
    liftFinger();
}

// The system took the finger away: the same as lifting it, so no sound or lamp is left hanging.
void rangoli_color::onTouchCancelled(Touch* touch) {
    if (touch->getId() != fingerId_) return;
    liftFinger();
}

void rangoli_color::liftFinger() {
    fingerId_ = -1;
    AudioEngine::instance().stopEffect(pencil_sound_id);
    pen->setPosition(game::kParkingPosition);
    grabbed_lamp = 0;
}
