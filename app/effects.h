// Small shared effects: a timed action that plays a sound while it runs, one-call sprite
// creation, and the delayed press pulse of buttons.
#pragma once

#include "engine/action.h"
#include "engine/sprite.h"

#include <string>

// Plays its sound when it starts and stops that sound when it stops, whether its time is up or it
// is removed early (its node's actions stopped, or the node leaving the scene). A sound therefore
// lasts at most the action's duration.
class SoundAction : public zel::ActionInterval {
public:
    static SoundAction* create(const std::string& fileName, float duration);

    SoundAction* clone() const override;
    // A sound has no reverse: the same sound again.
    SoundAction* reverse() const override;
    void startWithTarget(zel::Node* target) override;
    void stop() override;

    virtual std::string getFileName() const { return fileName_; }
    virtual unsigned int getID() const { return soundId_; }
    virtual bool init(const std::string& fileName, float duration);

protected:
    SoundAction() = default;

private:
    std::string fileName_;
    unsigned int soundId_ = 0;
    bool playing_ = false;
};

// Creates a sprite from `fileName`, places and scales it and adds it to `parent` (not null).
zel::Sprite* createSprite(zel::Node* parent, const std::string& fileName, const zel::Vec2& position, float scaleX,
                          float scaleY, int zOrder);

// A stopped particle system waiting at the parking position, added to `parent` (not null): the tap
// bursts the menus move onto a button and restart.
zel::ParticleSystem* createParkedParticle(zel::Node* parent, const std::string& plistFile, float scaleX, float scaleY,
                                          int zOrder);

namespace game {
// A sound effect once, at full gain and centred: how the screens make their one-off sounds.
void playEffectOnce(const std::string& file);
// The press of a button.
void playTapSound();

// What the sound setting (`isSound`, 1 on) means for the mixer: effects at full volume and the
// music quietly under them, or both silent.
struct SoundVolumes {
    float effects;
    float music;
};
SoundVolumes soundVolumes(bool soundOn);
} // namespace game

// After `delay`, `repeat` times: shrink by 0.1 in both directions within 0.3 s and grow back within
// 0.3 s, about the node's scale at the moment of the call.
void Scale_In_out(zel::Node* node, float delay, unsigned repeat);
