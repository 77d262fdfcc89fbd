// Real sound for the desktop window: the engine's effects and background music through SDL2_mixer.
// Main thread only, like the audio engine that calls it.
#pragma once

#include "effect_channels.h"

#include "engine/audio.h"

#include <map>
#include <set>
#include <string>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace window {

class MixerAudioBackend : public zel::AudioBackend {
public:
    static constexpr int kChannels = 32;

    // Opens the audio device. Without one (a machine with no sound card) every call does nothing.
    MixerAudioBackend();
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    bool isOpen() const { return open_; }
    const std::string& openError() const { return openError_; }

    void playEffect(unsigned id, const std::string& file, const std::string& path, bool loop, float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float v) override;
    void playMusic(const std::string& file, const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float v) override;

    // The window went to the background and back: the host silences the process meanwhile.
    void pauseAll();
    void resumeAll();

private:
    Mix_Chunk* chunk(const std::string& path);
    void cannotPlay(const std::string& path, const char* why);

    bool open_ = false;
    std::string openError_;
    EffectChannels channels_{kChannels};
    std::map<std::string, Mix_Chunk*> chunks_;  // null: the file is there but cannot be played
    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    std::set<std::string> unplayableMusic_;
    float effectsVolume_ = 1;
    float musicVolume_ = 1;
};

} // namespace window
