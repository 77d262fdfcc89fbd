#include "mixer_audio.h"

#include "engine/event_log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>

namespace window {

MixerAudioBackend::MixerAudioBackend() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        openError_ = SDL_GetError();
        return;
    }
    // Decoders the library lacks only make those files unplayable; WAV always works.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        openError_ = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
}

MixerAudioBackend::~MixerAudioBackend() {
    if (!open_) return;
    // Nothing may still be playing a chunk or the music when it is freed.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [path, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioBackend::cannotPlay(const std::string& path, const char* why) {
    // Once per file: the engine has already said when a file is missing; this is for one that is
    // there but that the mixer cannot decode.
    zel::logDebug("sound " + path + " cannot be played: " + why);
}

Mix_Chunk* MixerAudioBackend::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    std::error_code ec;
    // Without an asset pack the engine hands over bare names from the manifest: nothing to play,
    // and nothing worth a line either.
    if (std::filesystem::is_regular_file(path, ec)) {
        c = Mix_LoadWAV(path.c_str());
        if (!c) cannotPlay(path, Mix_GetError());
    }
    chunks_.emplace(path, c);
    return c;
}

void MixerAudioBackend::playEffect(unsigned id, const std::string&, const std::string& path, bool loop, float gain) {
    if (!open_ || path.empty()) return;
    Mix_Chunk* c = chunk(path);
    if (!c) return;
    int channel = channels_.pick([](int ch) { return Mix_Playing(ch) != 0; });
    Mix_HaltChannel(channel);
    channels_.started(channel, id, gain, loop);
    Mix_Volume(channel, channels_.volume(channel, effectsVolume_));
    if (Mix_PlayChannel(channel, c, loop ? -1 : 0) < 0) channels_.stopped(channel);
}

void MixerAudioBackend::stopEffect(unsigned id) {
    if (!open_) return;
    if (auto channel = channels_.channelOf(id)) {
        Mix_HaltChannel(*channel);
        channels_.stopped(*channel);
    }
}

void MixerAudioBackend::stopAllEffects() {
    if (!open_) return;
    // The effects' channels only: a story video's sound plays on one after them.
    for (int c = 0; c < kChannels; ++c) Mix_HaltChannel(c);
    channels_.clear();
}

void MixerAudioBackend::setEffectsVolume(float v) {
    effectsVolume_ = v;
    if (!open_) return;
    // Effects already playing follow the new volume too, as the device's audio engine does.
    for (int c = 0; c < channels_.channels(); ++c) Mix_Volume(c, channels_.volume(c, v));
}

void MixerAudioBackend::playMusic(const std::string&, const std::string& path, bool loop) {
    if (!open_) return;
    std::error_code ec;
    if (path.empty() || unplayableMusic_.count(path) || !std::filesystem::is_regular_file(path, ec)) {
        stopMusic();
        return;
    }
    if (!music_ || musicPath_ != path) {
        stopMusic();
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            cannotPlay(path, Mix_GetError());
            unplayableMusic_.insert(path);
            return;
        }
        musicPath_ = path;
    }
    Mix_VolumeMusic(EffectChannels::mixerVolume(1.0f, musicVolume_));
    // Asked again for the same music, it starts over, as on the device.
    Mix_PlayMusic(music_, loop ? -1 : 1);
}

void MixerAudioBackend::stopMusic() {
    if (!open_) return;
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    musicPath_.clear();
}

void MixerAudioBackend::setMusicVolume(float v) {
    musicVolume_ = v;
    if (open_) Mix_VolumeMusic(EffectChannels::mixerVolume(1.0f, v));
}

void MixerAudioBackend::pauseAll() {
    if (!open_) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void MixerAudioBackend::resumeAll() {
    if (!open_) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

} // namespace window
