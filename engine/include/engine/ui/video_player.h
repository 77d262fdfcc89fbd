// The video player widget: plays one clip inside its content rectangle (or over the whole screen)
// and tells a listener when it starts, pauses, stops and completes.
//
// The playhead runs on the engine's frames, never on the wall clock: a clip of L seconds started in
// frame f completes in frame f + 60·L, counted only while the player is in the running scene (or in
// a scene entering or leaving through a transition). What the clip looks like is a backend's
// business; the installed backend opens the clip at the first play of each file name.
//
// Every event reaches the listener on the main thread: PLAYING, PAUSED and STOPPED from inside the
// play/resume, pause and stop calls that cause them, COMPLETED from the frame in which the playhead
// reaches the end. Each event is also logged as a `video` record {file, event}.
#pragma once

#include "engine/node.h"
#include "engine/sprite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zel::ui {

// One opened clip. A backend that shows pictures keeps its decoder here.
class VideoClip {
public:
    virtual ~VideoClip() = default;
    // Seconds; never negative.
    virtual double length() const = 0;
    // A clip played in place of a file that is missing or cannot be read.
    virtual bool isStandIn() const = 0;
    // The playhead moved (every frame while playing, and on stop); a picture backend decodes here.
    virtual void seek(double /*seconds*/) {}
    // The picture at the last seek, its pixels opaque; null for a clip that shows none (the
    // player then draws nothing). Main thread only, like seek.
    virtual TextureHandle picture() { return nullptr; }
    // The playhead starts or stops moving: play and resume (true); pause, stop and the end
    // (false). A backend with sound starts and stops it here, from the last seek's position.
    virtual void setRunning(bool /*running*/) {}
    // Where the player stands on the screen (world space: the content rectangle's bounding box),
    // when it plays and in each frame it plays. For a backend that shows the clip outside the
    // renderer (the host's own player, a view over the game's): full-screen players give their
    // content rectangle too, since a view over the whole screen would hide the buttons the game
    // draws beside the video (a skip button).
    virtual void place(const Rect& /*world*/) {}
    // The pictures' own size in pixels; zero for a clip that shows none.
    virtual Size pictureSize() const { return {}; }
    // At each play from the start: the pictures will be shown this many device pixels wide and
    // high, so a backend may make them that size ahead of time.
    virtual void fitPictures(int /*width*/, int /*height*/) {}
};

class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    // Opens the clip of asset `file`. Must not fail: a file it cannot play gives a stand-in clip,
    // so that a screen waiting for the end of a video never waits forever.
    virtual std::unique_ptr<VideoClip> open(const std::string& file) = 0;
};

// Plays no pictures. A clip's length comes from the asset manifest: the description of the
// video's row starts with its length in seconds followed by "s" ("12 s, the shopping story").
// (Reading the length from the file itself comes with real decoding.) A video that is not found,
// or whose length cannot be read, plays as a stand-in of standInLength() seconds and logs a debug
// line saying why.
class HeadlessVideoBackend : public VideoBackend {
public:
    std::unique_ptr<VideoClip> open(const std::string& file) override;
    void setStandInLength(double seconds);
    double standInLength() const { return standInLength_; }

    // The length a manifest description gives: the decimal number it starts with, when "s"
    // follows it. Negative when there is none.
    static double lengthFromDescription(const std::string& description);

private:
    double standInLength_ = 3.0;
};

class VideoPlayer : public Node {
public:
    enum class EventType { PLAYING, PAUSED, STOPPED, COMPLETED };
    using Callback = std::function<void(Ref* sender, EventType event)>;

    static VideoPlayer* create();

    // The backend every player opens its clips with; null restores a fresh headless one.
    static void setBackend(std::shared_ptr<VideoBackend> backend);
    static VideoBackend& backend();

    // A new file stops what is playing (a STOPPED event) and is opened at the next play().
    void setFileName(const std::string& file);
    const std::string& getFileName() const { return file_; }

    // Shown over the whole screen instead of the content rectangle.
    void setFullScreenEnabled(bool enabled) { fullScreen_ = enabled; }
    bool isFullScreenEnabled() const { return fullScreen_; }
    // When on, the player takes its parent's content size each time it enters a scene, so it
    // fills whatever holds it; when off (the default) it keeps the size it was given.
    void setFollowsParentSize(bool follow) { followsParent_ = follow; }
    bool isFollowsParentSize() const { return followsParent_; }

    // Starts from the beginning; while paused it resumes instead. Without a file name it only
    // logs a debug line. Playing again while playing changes nothing.
    void play();
    // Only while playing.
    void pause();
    // Only while paused.
    void resume();
    // Back to the beginning, from playing, paused or completed.
    void stop();

    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isCompleted() const { return state_ == State::Completed; }
    // Seconds into the clip.
    double getCurrentTime() const { return position_; }
    // The open clip's length; 0 before the first play.
    double getDuration() const { return clip_ ? clip_->length() : 0; }
    // Null before the first play; for renderers.
    const VideoClip* clip() const { return clip_.get(); }

    // One listener; a new one replaces the old. It may call any method of the player, or remove
    // the player, from inside the callback.
    void addEventListener(Callback callback) { listener_ = std::move(callback); }

    static const char* eventName(EventType event);

    void onEnter() override;
    std::string displayedFile() const override { return file_; }
    // The clip's picture, its aspect kept and centred on black within the content rectangle (or,
    // full-screen, the whole screen the target shows), under the node's transform and opacity.
    // Drawn where the player stands in the tree, so what is drawn after it (a skip button) stays
    // on top.
    void draw(DrawContext& ctx, const DrawState& state) const override;
    // Where draw() puts the picture for a target showing `screen` (world space) and a picture
    // of `picture` pixels: node space, or world space when full-screen.
    Rect pictureRect(const Size& picture, const std::optional<Rect>& screen) const;
    // The area the clip is shown in, world space: see VideoClip::place.
    Rect screenRect() const;

protected:
    VideoPlayer();

private:
    enum class State { Idle, Playing, Paused, Stopped, Completed };
    void startClock();
    void stopClock();
    void advance();
    void emit(EventType event);

    std::string file_;
    std::unique_ptr<VideoClip> clip_;
    State state_ = State::Idle;
    double position_ = 0;
    // Whole frames played; the playhead is computed from it so a long clip does not drift.
    std::uint64_t framesPlayed_ = 0;
    bool fullScreen_ = false;
    bool followsParent_ = false;
    Callback listener_;
};

} // namespace zel::ui
