/*
 * Logs requests for sounds and music and passes them to a playback backend when one is set. Files
 * are looked up through Assets; one that is not found is marked missing in the log and reaches the
 * backend with an empty path. The recording backend plays nothing and keeps a list of effects with
 * their start and stop times on the Director's clock.
 */
#include "engine/audio.h"

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/event_log.h"

namespace zel {

void RecorderAudioBackend::playEffect(unsigned id, const std::string& file, const std::string& path, bool loop, float) {
    // The fourth value marks the effect as missing, which the engine signals by an empty path.
    effects_.push_back({id, file, loop, path.empty(), Director::getInstance()->getTime()});
}

void RecorderAudioBackend::stopEffect(unsigned id) {
    // A negative stop time means not stopped yet, so a repeated stop keeps the first time.
    for (auto& e : effects_)
        if (e.id == id && e.stopped < 0) e.stopped = Director::getInstance()->getTime();
}

void RecorderAudioBackend::stopAllEffects() {
    for (auto& e : effects_)
        if (e.stopped < 0) e.stopped = Director::getInstance()->getTime();
}

const RecorderAudioBackend::Effect* RecorderAudioBackend::find(unsigned id) const {
    for (const auto& e : effects_)
        if (e.id == id) return &e;
    return nullptr;
}

AudioEngine& AudioEngine::instance() {
    static AudioEngine a;
    return a;
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float, float, float gain) {
    unsigned id = nextId_++;
    // After the largest unsigned value the counter wraps to 0; skipping it keeps 0 from being
    // given out as an id.
    if (nextId_ == 0) nextId_ = 1;
    std::string path;
    bool found;
    // The manifest knows names but not locations, so path stays empty in this mode even for a file
    // that was found.
    if (Assets::instance().isManifestMode()) {
        found = Assets::instance().exists(file);
    } else {
        auto p = Assets::instance().fullPath(file);
        found = p.has_value();
        if (p) path = p->string();
    }
    std::vector<LogField> fields{{"file", file}, {"id", static_cast<std::int64_t>(id)}, {"loop", loop}};
    if (!found) fields.push_back({"missing", true});
    EventLog::instance().add("sound", std::move(fields));
    // The backend gets the full path if there is one, the plain name for a manifest-only file, or
    // an empty string for a missing one. The id is returned even without a backend.
    if (backend_) backend_->playEffect(id, file, found ? (path.empty() ? file : path) : std::string(), loop, gain);
    return id;
}

void AudioEngine::stopEffect(unsigned id) {
    EventLog::instance().add("sound_stop", {{"id", static_cast<std::int64_t>(id)}});
    if (backend_) backend_->stopEffect(id);
}

void AudioEngine::stopAllEffects() {
    EventLog::instance().add("sound_stop_all");
    if (backend_) backend_->stopAllEffects();
}

void AudioEngine::setEffectsVolume(float v) {
    // Kept here as well, so the value is remembered when no backend is set.
    effectsVolume_ = v;
    EventLog::instance().add("effects_volume", {{"value", static_cast<double>(v)}});
    if (backend_) backend_->setEffectsVolume(v);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    music_ = file;
    std::vector<LogField> fields{{"file", file}, {"loop", loop}};
    // Asked for in both modes: in manifest mode the manifest decides whether the music exists, but
    // the real path is still passed on if the disk has it.
    auto p = Assets::instance().fullPath(file);
    bool found = Assets::instance().isManifestMode() ? Assets::instance().exists(file) : p.has_value();
    if (!found) fields.push_back({"missing", true});
    EventLog::instance().add("music", std::move(fields));
    if (backend_) backend_->playMusic(file, found ? (p ? p->string() : file) : std::string(), loop);
}

void AudioEngine::stopBackgroundMusic() {
    music_.clear();
    if (backend_) backend_->stopMusic();
}

void AudioEngine::setBackgroundMusicVolume(float v) {
    musicVolume_ = v;
    EventLog::instance().add("music_volume", {{"value", static_cast<double>(v)}});
    if (backend_) backend_->setMusicVolume(v);
}

// Speaks to the backend directly, so no stop events are logged. The backend itself stays attached,
// and ids start from 1 again.
void AudioEngine::reset() {
    if (backend_) {
        backend_->stopAllEffects();
        backend_->stopMusic();
    }
    nextId_ = 1;
    effectsVolume_ = 1.0f;
    musicVolume_ = 1.0f;
    music_.clear();
}

} // namespace zel
