// A story video's sound through SDL2_mixer, on a channel of its own beside the effects' channels,
// at the effects volume (so the sound setting applies to it). Main thread only.
#pragma once

#include "mixer_audio.h"

#include "engine/video/decoding_backend.h"

#include <memory>

namespace window {

class MixerVideoSound : public zel::video::VideoSoundOutput {
public:
    explicit MixerVideoSound(std::shared_ptr<MixerAudioBackend> mixer);
    ~MixerVideoSound() override;
    MixerVideoSound(const MixerVideoSound&) = delete;
    MixerVideoSound& operator=(const MixerVideoSound&) = delete;

    // The channel after the effects' ones.
    static constexpr int kChannel = MixerAudioBackend::kChannels;

    bool wantsSamples() const override { return mixer_->isOpen(); }
    void start(const void* clip, const std::string& file, std::shared_ptr<const zel::video::VideoSound> sound,
               double from) override;
    void stop(const void* clip, const std::string& file) override;

private:
    void halt();

    std::shared_ptr<MixerAudioBackend> mixer_;
    const void* playing_ = nullptr;
    // Kept while the mixer reads from it.
    std::shared_ptr<const zel::video::VideoSound> sound_;
    Mix_Chunk* chunk_ = nullptr;
    zel::video::LoggedVideoSound logged_;
};

} // namespace window
