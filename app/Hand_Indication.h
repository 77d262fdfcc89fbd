// The hint hand overlay: a pointing hand that demonstrates a drag or a tap, and celebration
// particles. Activities add it above their content and drive it from their own logic; it never
// takes a touch away from them.
#pragma once

#include "engine/node.h"
#include "engine/sprite.h"
#include "app/registry_pointer.h"

class Hand_Indication : public zel::Layer {
public:
    static Hand_Indication* create();
    bool init() override;

    // Stops whatever the hand shows and parks it, invisible.
    void HideHand();
    // A drag from `from` to `to`: after `delay`, `repeat` times [appear at `from`, glide to `to`
    // in 1 s, fade out in 0.5 s], then park. Adds to what the hand already runs. `repeat` is
    // unsigned: −1 repeats until HideHand.
    void OneWayMove(zel::Vec2 from, zel::Vec2 to, int rotation, float delay, float scale, unsigned repeat);
    // A tap on one spot: after `delay`, `repeat` times [fade in 0.5 s, fade out 0.5 s], then park.
    // Replaces whatever the hand showed before.
    void Blink(zel::Vec2 position, int rotation, float delay, float scale, unsigned repeat);
    // Falling stars: the sound at once, the stars after `delay`. A sparkle: both after `delay`.
    // Every call makes a new emitter; the fields keep the newest.
    void Particle(zel::Vec2 position, float delay, bool fallingStars);

    zel::Sprite* hand = nullptr;
    zel::ParticleSystem* sparkle = nullptr;
    zel::ParticleSystem* stars = nullptr;
    // The last touch in the overlay's space; recorded only.
    zel::Vec2 touchPoint;
};

namespace game {
// Builds a hint hand, adds it to `screen` at `z` and points `global` at it for as long as `claim`
// (a member of the screen) lives. Null when it fails to build.
Hand_Indication* attachHand(zel::Node* screen, RegistryPointer<Hand_Indication>& claim, Hand_Indication*& global,
                            int z = 100);
} // namespace game
