// The video player's backend that decodes clips (libavformat, libavcodec, libswscale,
// libswresample): the clip's length from the file, the picture at the playhead, its sound.
//
// Determinism: the picture a frame shows depends only on the playhead (the engine's frames), never
// on how fast the decoder runs. A worker thread decodes ahead into a small bounded queue; when
// the picture for the playhead is not decoded yet, the main thread waits for it. A seek backwards
// (a replay) restarts the worker from the clip's first picture.
//
// A file the pack lacks, or one that cannot be opened or whose picture cannot be decoded, plays as
// the fallback backend's clip (the timing-only one: a timed clip that completes) after a debug
// line saying why. A truncated file plays the pictures it has (the last one stays) and completes
// at the length its header gives.
#pragma once

#include "engine/ui/video_player.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::video {

// A clip's sound, decoded whole when the clip opens: interleaved signed 16-bit samples.
struct VideoSound {
    int rate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples;
    double seconds() const { return samples.empty() ? 0 : static_cast<double>(samples.size()) / channels / rate; }
};

// Where a clip's sound goes. Main thread only. `file` names the clip, for logs.
class VideoSoundOutput {
public:
    virtual ~VideoSoundOutput() = default;
    // True when start() needs the samples; false, the clip's sound is never decoded.
    virtual bool wantsSamples() const = 0;
    // Starts `sound` (null when not decoded) from `from` seconds; replaces what was playing for
    // the same `clip`.
    virtual void start(const void* clip, const std::string& file, std::shared_ptr<const VideoSound> sound, double from) = 0;
    // Stops the clip's sound (nothing when it is not playing).
    virtual void stop(const void* clip, const std::string& file) = 0;
};

// Logs what would be heard as `video_audio` records {file, event: "start" | "stop", at}; decodes
// nothing.
class LoggedVideoSound : public VideoSoundOutput {
public:
    bool wantsSamples() const override { return false; }
    void start(const void* clip, const std::string& file, std::shared_ptr<const VideoSound> sound, double from) override;
    void stop(const void* clip, const std::string& file) override;
};

class DecodingVideoBackend : public ui::VideoBackend {
public:
    // `sound` null: clips are silent. `fallback` null: a fresh timing-only backend.
    explicit DecodingVideoBackend(std::shared_ptr<VideoSoundOutput> sound = nullptr,
                                  std::shared_ptr<ui::VideoBackend> fallback = nullptr);
    std::unique_ptr<ui::VideoClip> open(const std::string& file) override;

    // Opens a file by path, outside the asset pack; null (with `why`) when it cannot be played.
    std::unique_ptr<ui::VideoClip> openPath(const std::string& file, const std::string& path, std::string& why);

    // Pictures decoded ahead of the playhead, at most.
    static constexpr int kQueuePictures = 4;

private:
    std::shared_ptr<VideoSoundOutput> sound_;
    std::shared_ptr<ui::VideoBackend> fallback_;
};

} // namespace zel::video
