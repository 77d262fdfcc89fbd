// The rangoli screen's oil lamps: placing one at random, picking lamps up and dragging them.
#include "activities/rangoli/rangoli_color.h"

#include "engine/event_log.h"
#include "engine/random.h"

#include "engine/skeleton_node.h"

#include <string>

using namespace zel;

namespace {

// Where new lamps land and where a dragged one may go, unscaled.
constexpr int kLampMinX = 150, kLampMaxX = 650;
constexpr int kLampMinY = 266, kLampMaxY = 571;
constexpr float kDragMinY = 150, kDragMaxY = 680;
constexpr int kLampZ = 50, kGrabbedLampZ = 55;

} // namespace

void rangoli_color::create_spine() {
    const float fx = game::fitX(), fy = game::fitY();
    ++lamp_count;
    const std::string kind = std::to_string(lamp_kind);
    SkeletonAnimation* lamp = SkeletonAnimation::createWithJsonFile("dressup_use_diva_anim_" + kind + ".json",
                                                                    "dressup_use_diva_anim_" + kind + ".atlas");
    lamps[lamp_count] = lamp;
    const int x = random::randomInt(kLampMinX, kLampMaxX);
    const int y = random::randomInt(kLampMinY, kLampMaxY);
    lamp->setPosition(fx * static_cast<float>(x), fy * static_cast<float>(y));
    // Every other lamp (by a coin toss) faces the other way, so a row of them does not look copied.
    const bool mirrored = (random::arc4() & 1u) != 0;
    lamp->setScale(mirrored ? -fx : fx, fy);
    lamp->setToSetupPose();
    lamp->clearTracks();
    lamp->setAnimation(0, "Animation", true);
    addChild(lamp, kLampZ);
    logDebug("temp _________ " + std::to_string(lamp_count));
}

// Every lamp under the finger answers with the tap sound; counting down, the lowest-numbered one
// is the last taken, so that is the one the finger moves.
void rangoli_color::grabLampsUnder(const Vec2& p) {
    for (int n = lamp_count; n >= 1; --n) {
        SkeletonAnimation* lamp = lamps[n];
        if (!lamp || !lamp->getBoundingBox().containsPoint(p)) continue;
        Tap_Sound();
        grabbed_lamp = n;
        lamp->setLocalZOrder(kGrabbedLampZ);
    }
}

// Outside the band the lamp waits where it last was inside it, so it never hides under the icons
// or slides off the bottom.
void rangoli_color::dragGrabbedLamp(const Vec2& p) {
    if (p.y < kDragMinY || p.y > kDragMaxY) return;
    if (SkeletonAnimation* lamp = lamps[grabbed_lamp]) lamp->setPosition(p);
}
