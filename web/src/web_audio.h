// Sound in the page: the engine's effects and music played by the browser (WebAudio), the files
// fetched from the asset pack's address and decoded by the browser. The page's side is
// Module.zelAudio in web/page/zelvora.js. Main thread only, like the audio engine that calls it.
#pragma once

#include "engine/audio.h"

namespace web {

class WebAudioBackend : public zel::AudioBackend {
public:
    void playEffect(unsigned id, const std::string& file, const std::string& path, bool loop, float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float v) override;
    void playMusic(const std::string& file, const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float v) override;

    // The page was hidden and shown again: the browser keeps playing unless told.
    void pauseAll();
    void resumeAll();
};

} // namespace web
