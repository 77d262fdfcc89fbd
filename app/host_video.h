// Story videos played by the host's own video player (a device): the video player widget's
// backend that asks the host to open, play, pause and stop a clip and to place it on the screen,
// and hears back from it through VideoPlayerEvent.
//
// The widget's playhead still runs on the engine's frames; the host decides when the clip ends.
// Its COMPLETED (or FAILED) ends the clip in the next frame. So that a host that never reports
// cannot keep a child on the video, a clip also ends a second after the length the host gave
// with READY, or, before that, a second after the length the asset manifest gives.
#pragma once

#include "engine/ui/video_player.h"

#include <memory>
#include <string>

namespace game {

// The host's player, one per player id. Main thread only.
class HostVideoCalls {
public:
    virtual ~HostVideoCalls() = default;
    // Opens asset `file` (at `path` in the pack) for player `id`, paused at its start, not yet
    // shown. False when the host has no video player: the clip then plays as a stand-in.
    virtual bool open(int id, const std::string& file, const std::string& path) = 0;
    virtual void play(int id) = 0;   // from where it was paused, or from the start after stop
    virtual void pause(int id) = 0;
    virtual void stop(int id) = 0;   // back to the start, paused
    virtual void close(int id) = 0;  // gone: hide it and let it go
    // Where to show it: device pixels, origin at the top left of the game's frame.
    virtual void setRectangle(int id, int x, int y, int width, int height) = 0;
};

// What the host reports through VideoPlayerEvent.
enum class HostVideoEvent { READY = 0, COMPLETED = 1, FAILED = 2 };

class HostVideoBackend : public zel::ui::VideoBackend {
public:
    // `fallback` null: the timing-only backend.
    explicit HostVideoBackend(std::shared_ptr<HostVideoCalls> host,
                              std::shared_ptr<zel::ui::VideoBackend> fallback = nullptr);
    std::unique_ptr<zel::ui::VideoClip> open(const std::string& file) override;

private:
    std::shared_ptr<HostVideoCalls> host_;
    std::shared_ptr<zel::ui::VideoBackend> fallback_;
    int nextId_ = 1;
};

} // namespace game

// From any thread, at any time: the host's player `id` reports `event` (a HostVideoEvent's
// number); `value` is the clip's length in milliseconds with READY, else unused. Handed to the
// main thread; dropped when that player is gone by then.
void VideoPlayerEvent(int id, int event, int value);
