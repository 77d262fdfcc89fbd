// The audio engine: fire-and-forget effects with ids, background music, and the volumes.
// Every call is logged; the backend decides whether anything is heard.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zel {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // `path` is empty when the file was not found (the effect is silent but still has an id).
    virtual void playEffect(unsigned id, const std::string& file, const std::string& path, bool loop, float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float v) = 0;
    virtual void playMusic(const std::string& file, const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void setMusicVolume(float v) = 0;
};

// Keeps the timeline of what would have been heard; what tests read.
class RecorderAudioBackend : public AudioBackend {
public:
    struct Effect {
        unsigned id;
        std::string file;
        bool loop;
        bool missing;
        double started;
        double stopped = -1;  // −1 while it plays (or until its own end, which is not modelled)
    };
    void playEffect(unsigned id, const std::string& file, const std::string& path, bool loop, float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float) override {}
    void playMusic(const std::string& file, const std::string&, bool) override { music_ = file; }
    void stopMusic() override { music_.clear(); }
    void setMusicVolume(float) override {}
    const std::vector<Effect>& effects() const { return effects_; }
    const Effect* find(unsigned id) const;
    const std::string& music() const { return music_; }

private:
    std::vector<Effect> effects_;
    std::string music_;
};

class AudioEngine {
public:
    static AudioEngine& instance();

    // Returns the effect's id (never 0). A missing file still gets an id and is logged as missing.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void setEffectsVolume(float v);
    float getEffectsVolume() const { return effectsVolume_; }

    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void setBackgroundMusicVolume(float v);
    float getBackgroundMusicVolume() const { return musicVolume_; }
    bool isBackgroundMusicPlaying() const { return !music_.empty(); }
    const std::string& backgroundMusic() const { return music_; }

    void setBackend(std::shared_ptr<AudioBackend> backend) { backend_ = std::move(backend); }
    AudioBackend* backend() const { return backend_.get(); }
    // Silence and forget everything (a new process); the backend stays.
    void reset();

private:
    std::shared_ptr<AudioBackend> backend_;
    unsigned nextId_ = 1;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    std::string music_;
};

} // namespace zel
