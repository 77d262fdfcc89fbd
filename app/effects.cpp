/*
 * Makes the sounds, sprites, parked particles and button pulses that screens share. SoundAction
 * keeps the id the audio engine returns at its start, so its stop can end exactly that playback.
 * The one-shot helpers drop the id and let the sound run out by itself.
 */
#include "app/effects.h"

#include "app/screen.h"

#include "engine/audio.h"

namespace game {

void playEffectOnce(const std::string& file) { zel::AudioEngine::instance().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

void playTapSound() { playEffectOnce("tap button.mp3"); }

SoundVolumes soundVolumes(bool soundOn) { return soundOn ? SoundVolumes{1.0f, 0.1f} : SoundVolumes{0.0f, 0.0f}; }

} // namespace game

SoundAction* SoundAction::create(const std::string& fileName, float duration) {
    auto* a = new SoundAction();
    if (!a->init(fileName, duration)) {
        a->release();
        return nullptr;
    }
    a->autorelease();
    return a;
}

bool SoundAction::init(const std::string& fileName, float duration) {
    if (!initWithDuration(duration)) return false;
    fileName_ = fileName;
    soundId_ = 0;
    return true;
}

// Only the file and the duration are carried over; the copy has its own sound id and playing flag,
// so stopping it leaves this action's sound alone.
SoundAction* SoundAction::clone() const { return create(fileName_, duration_); }
SoundAction* SoundAction::reverse() const { return create(fileName_, duration_); }

void SoundAction::startWithTarget(zel::Node* target) {
    zel::ActionInterval::startWithTarget(target);
    soundId_ = zel::AudioEngine::instance().playEffect(fileName_, false, 1.0f, 0.0f, 1.0f);
    playing_ = true;
}

void SoundAction::stop() {
    // The flag keeps a second stop, or a stop before any start, from passing a stale or zero id to
    // the audio engine.
    if (playing_) {
        playing_ = false;
        zel::AudioEngine::instance().stopEffect(soundId_);
    }
    zel::ActionInterval::stop();
}

zel::Sprite* createSprite(zel::Node* parent, const std::string& fileName, const zel::Vec2& position, float scaleX,
                          float scaleY, int zOrder) {
    zel::Sprite* sprite = zel::Sprite::create(fileName);
    sprite->setPosition(position);
    sprite->setScale(scaleX, scaleY);
    parent->addChild(sprite, zOrder);
    return sprite;
}

zel::ParticleSystem* createParkedParticle(zel::Node* parent, const std::string& plistFile, float scaleX, float scaleY,
                                          int zOrder) {
    zel::ParticleSystem* particle = zel::ParticleSystem::create(plistFile);
    particle->setPosition(game::kParkingPosition);
    particle->setScale(scaleX, scaleY);
    particle->stopSystem();
    parent->addChild(particle, zOrder);
    return particle;
}

void Scale_In_out(zel::Node* node, float delay, unsigned repeat) {
    if (!node) return;
    // Read now, not after the delay, so both targets are absolute: a node at 0.5 goes to 0.4 and
    // back to 0.5, one at 1.0 to 0.9 and back.
    const float sx = node->getScaleX(), sy = node->getScaleY();
    auto* pulse = zel::Sequence::create({zel::ScaleTo::create(0.3f, sx - 0.1f, sy - 0.1f), zel::ScaleTo::create(0.3f, sx, sy)});
    node->runAction(zel::Sequence::create({zel::DelayTime::create(delay), zel::Repeat::create(pulse, repeat)}));
}
