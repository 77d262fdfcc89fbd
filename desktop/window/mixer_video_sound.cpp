#include "mixer_video_sound.h"

#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace window {

MixerVideoSound::MixerVideoSound(std::shared_ptr<MixerAudioBackend> mixer) : mixer_(std::move(mixer)) {
    if (mixer_->isOpen()) Mix_AllocateChannels(kChannel + 1);
}

MixerVideoSound::~MixerVideoSound() { halt(); }

void MixerVideoSound::halt() {
    if (!chunk_) return;
    Mix_HaltChannel(kChannel);
    // A chunk made on borrowed samples frees only itself.
    Mix_FreeChunk(chunk_);
    chunk_ = nullptr;
    sound_.reset();
    playing_ = nullptr;
}

void MixerVideoSound::start(const void* clip, const std::string& file, std::shared_ptr<const zel::video::VideoSound> sound,
                            double from) {
    // Logged as a headless run logs it, so a window session's log is the one its replay gives.
    logged_.start(clip, file, sound, from);
    halt();
    if (!mixer_->isOpen() || !sound || sound->samples.empty()) return;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The clip's sound is decoded in the format the mixer was opened with.
    if (!Mix_QuerySpec(&rate, &format, &channels) || rate != sound->rate || channels != sound->channels || format != AUDIO_S16SYS)
        return;
    const std::size_t frames = sound->samples.size() / static_cast<std::size_t>(sound->channels);
    const auto first = std::min(frames, static_cast<std::size_t>(std::max(0.0, std::round(from * sound->rate))));
    if (first >= frames) return;
    const std::int16_t* begin = sound->samples.data() + first * static_cast<std::size_t>(sound->channels);
    const auto bytes = static_cast<Uint32>((frames - first) * static_cast<std::size_t>(sound->channels) * sizeof(std::int16_t));
    chunk_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(begin)), bytes);
    if (!chunk_) return;
    sound_ = std::move(sound);
    playing_ = clip;
    Mix_Volume(kChannel, EffectChannels::mixerVolume(1.0f, zel::AudioEngine::instance().getEffectsVolume()));
    if (Mix_PlayChannel(kChannel, chunk_, 0) < 0) halt();
}

void MixerVideoSound::stop(const void* clip, const std::string& file) {
    logged_.stop(clip, file);
    if (clip == playing_) halt();
}

} // namespace window
