// The video player widget and the headless backend.
#include "engine/ui/video_player.h"

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/draw.h"
#include "engine/event_log.h"
#include "engine/scheduler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zel::ui {

namespace {

const std::string kClockKey = "VideoPlayer.clock";

class HeadlessClip : public VideoClip {
public:
    HeadlessClip(double length, bool standIn) : length_(length), standIn_(standIn) {}
    double length() const override { return length_; }
    bool isStandIn() const override { return standIn_; }

private:
    double length_;
    // True when the length is not the file's own, which includes the zero-length clip play() makes
    // when a backend returns none.
    bool standIn_;
};

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", s);
    return buf;
}

// Device pixels per design unit, across and up.
Vec2 deviceScale() {
    const Size win = Director::getInstance()->getWinSize();
    // Without a view or a design size there is nothing to divide by, so one unit counts as one
    // pixel. A frame 1920 pixels wide over a 960-unit design gives 2.
    const GLView* view = Director::getInstance()->getOpenGLView();
    if (!view || win.width <= 0 || win.height <= 0) return {1, 1};
    return {view->getFrameSize().width / win.width, view->getFrameSize().height / win.height};
}

// The function-local static is built on first use, so callers do not depend on static
// initialisation order. The reference lets setBackend() replace the pointer in place.
std::shared_ptr<VideoBackend>& installedBackend() {
    static std::shared_ptr<VideoBackend> b = std::make_shared<HeadlessVideoBackend>();
    return b;
}

} // namespace

// ---- Headless backend -------------------------------------------------------------------------

double HeadlessVideoBackend::lengthFromDescription(const std::string& description) {
    // Accepts "12.5 s, intro" or "12s" and returns -1 for the rest. Requiring a leading digit
    // rejects "-3 s", so a negative result can only mean failure. The fixed format stops at the
    // "e" of "1e3 s", which then fails the test for "s".
    std::size_t i = description.find_first_not_of(" \t");
    if (i == std::string::npos || description[i] < '0' || description[i] > '9') return -1;
    const char* first = description.data() + i;
    const char* last = description.data() + description.size();
    double value = -1;
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc() || !std::isfinite(value)) return -1;
    while (end != last && (*end == ' ' || *end == '\t')) ++end;
    // "s" on its own, so "12 sheep" is not a length.
    if (end == last || *end != 's') return -1;
    ++end;
    if (end != last && ((*end >= 'a' && *end <= 'z') || (*end >= 'A' && *end <= 'Z'))) return -1;
    return value;
}

void HeadlessVideoBackend::setStandInLength(double s) {
    // A NaN or infinite length would never satisfy the end test in advance(), so such a clip would
    // play forever. Zero is allowed and completes on the first advance.
    if (!std::isfinite(s) || s < 0) {
        logDebug("video stand-in length must be a finite number of seconds >= 0; keeping " + seconds(standInLength_));
        return;
    }
    standInLength_ = s;
}

std::unique_ptr<VideoClip> HeadlessVideoBackend::open(const std::string& file) {
    const Assets& assets = Assets::instance();
    std::string why;
    double length = -1;
    if (!assets.exists(file)) {
        why = "not found";
    } else if (const ManifestEntry* entry = assets.manifestEntry(file); !entry) {
        why = "no length for it in the asset manifest";
    } else if ((length = lengthFromDescription(entry->description)) < 0) {
        why = "its manifest description does not start with its length (\"12 s, ...\")";
    }
    if (length < 0) {
        logDebug("video " + file + ": " + why + "; playing a " + seconds(standInLength_) + " stand-in");
        return std::make_unique<HeadlessClip>(standInLength_, true);
    }
    return std::make_unique<HeadlessClip>(length, false);
}

// ---- VideoPlayer ------------------------------------------------------------------------------

VideoPlayer::VideoPlayer() { setAnchorPoint({0.5f, 0.5f}); }

VideoPlayer* VideoPlayer::create() {
    auto* p = new VideoPlayer();
    p->autorelease();
    return p;
}

void VideoPlayer::setBackend(std::shared_ptr<VideoBackend> backend) {
    // Null puts a new headless backend in place, so backend() has something to dereference. A
    // player that already holds a clip keeps it until its file name changes.
    installedBackend() = backend ? std::move(backend) : std::make_shared<HeadlessVideoBackend>();
}

VideoBackend& VideoPlayer::backend() { return *installedBackend(); }

const char* VideoPlayer::eventName(EventType event) {
    switch (event) {
    case EventType::PLAYING: return "PLAYING";
    case EventType::PAUSED: return "PAUSED";
    case EventType::STOPPED: return "STOPPED";
    case EventType::COMPLETED: return "COMPLETED";
    }
    return "?";
}

void VideoPlayer::setFileName(const std::string& file) {
    if (file == file_) return;
    // Stopping comes before the rename so that the STOPPED event carries the old file's name.
    stop();
    file_ = file;
    clip_.reset();
    state_ = State::Idle;
}

void VideoPlayer::play() {
    if (file_.empty()) {
        logDebug("video player: play() without a file name");
        return;
    }
    // Only a paused clip continues from where it was. From Idle, Stopped or Completed, the code
    // below starts at zero.
    if (state_ == State::Paused) {
        resume();
        return;
    }
    if (state_ == State::Playing) return;
    // The clip outlives stop() and completion, so a replay does not open the file again.
    if (!clip_) {
        clip_ = backend().open(file_);
        if (!clip_) {
            // A backend that breaks its promise still must not leave the screen waiting.
            logDebug("video backend gave no clip for " + file_ + "; completing at once");
            clip_ = std::make_unique<HeadlessClip>(0.0, true);
        }
    }
    position_ = 0;
    framesPlayed_ = 0;
    if (const Size natural = clip_->pictureSize(); natural.width > 0 && natural.height > 0) {
        const Size win = Director::getInstance()->getWinSize();
        const Rect dest = pictureRect(natural, fullScreen_ ? std::optional<Rect>(Rect(0, 0, win.width, win.height)) : std::nullopt);
        // This has to match the transform draw() uses, which is the identity in full screen, or
        // the pictures would be made at a size they are not shown at. A 640 by 360 picture area at
        // node scale 1 and device scale 2 asks for 1280 by 720. Rotated, skewed or mirrored nodes
        // make no request.
        const AffineTransform t = fullScreen_ ? AffineTransform() : getNodeToWorldTransform();
        const Vec2 k = deviceScale();
        if (std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f && t.a > 0 && t.d > 0)
            clip_->fitPictures(static_cast<int>(std::lround(dest.size.width * t.a * k.x)),
                               static_cast<int>(std::lround(dest.size.height * t.d * k.y)));
    }
    // After a completed run the clip still stands at its end, so a replay has to move it back.
    clip_->seek(0);
    clip_->place(screenRect());
    state_ = State::Playing;
    startClock();
    clip_->setRunning(true);
    emit(EventType::PLAYING);
}

void VideoPlayer::pause() {
    // position_ and framesPlayed_ are left alone, so resume() goes on from the same frame.
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    stopClock();
    if (clip_) clip_->setRunning(false);
    emit(EventType::PAUSED);
}

void VideoPlayer::resume() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    startClock();
    if (clip_) clip_->setRunning(true);
    emit(EventType::PLAYING);
}

void VideoPlayer::stop() {
    if (state_ != State::Playing && state_ != State::Paused && state_ != State::Completed) return;
    // pause() and the completion branch of advance() have already told the clip it is not running,
    // so only a stop from Playing has to.
    const bool wasRunning = state_ == State::Playing;
    state_ = State::Stopped;
    stopClock();
    position_ = 0;
    framesPlayed_ = 0;
    if (clip_) {
        if (wasRunning) clip_->setRunning(false);
        clip_->seek(0);
    }
    emit(EventType::STOPPED);
}

void VideoPlayer::onEnter() {
    Node::onEnter();
    if (followsParent_ && getParent()) setContentSize(getParent()->getContentSize());
    // Leaving a scene cleans the clock up; a player that comes back while playing goes on.
    if (state_ == State::Playing) startClock();
}

// Scheduled entries count from the frame after the one they are made in, so a clip started or
// resumed in frame f moves first in frame f + 1, whichever pass of the frame started it.
void VideoPlayer::startClock() {
    // The time step passed in is ignored, since advance() counts calls. The shared key is how
    // stopClock() finds this entry.
    schedule([this](float) { advance(); }, kClockKey);
}

void VideoPlayer::stopClock() { unschedule(kClockKey); }

void VideoPlayer::advance() {
    if (state_ != State::Playing || !clip_) return;
    ++framesPlayed_;
    // Multiplying the count, rather than adding up intervals, keeps rounding errors from piling
    // up: 90 frames at 1/60 s give 1.5 s. The whole count is scaled by the current interval, so
    // that has to stay constant during a clip.
    position_ = static_cast<double>(framesPlayed_) * Director::getInstance()->getAnimationInterval();
    const double length = clip_->length();
    // The tolerance lets a product that rounds to just under the length complete on its proper
    // frame. A 1 s clip at 60 frames a second ends on the 60th advance.
    if (position_ + kTimeEpsilon >= length) {
        position_ = length;
        clip_->seek(position_);
        // State and clock are settled before the event goes out, so a listener that calls play()
        // on COMPLETED starts a new run whose clock is not cancelled here. The return keeps this
        // call from touching that run.
        state_ = State::Completed;
        stopClock();
        clip_->setRunning(false);
        emit(EventType::COMPLETED);
        return;
    }
    clip_->seek(position_);
    clip_->place(screenRect());
}

// Gives the upright box around the node in world space. All four corners are needed because
// rotation can make any of them the extreme: a 100 by 50 node turned a quarter is 50 wide and 100
// high.
Rect VideoPlayer::screenRect() const {
    const AffineTransform t = getNodeToWorldTransform();
    const Size size = getContentSize();
    const Vec2 corners[4] = {t.apply({0, 0}), t.apply({size.width, 0}), t.apply({0, size.height}),
                             t.apply({size.width, size.height})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect VideoPlayer::pictureRect(const Size& picture, const std::optional<Rect>& screen) const {
    Rect area(0, 0, getContentSize().width, getContentSize().height);
    if (fullScreen_) {
        const Size win = Director::getInstance()->getWinSize();
        area = screen ? *screen : Rect(0, 0, win.width, win.height);
    }
    if (picture.width <= 0 || picture.height <= 0 || area.size.width <= 0 || area.size.height <= 0) return {};
    // The smaller ratio fits the whole picture inside the area. For 1920 by 1080 in 1024 by 768 it
    // is 0.533, giving 1024 by 576 with 96 units free above and below.
    const float k = std::min(area.size.width / picture.width, area.size.height / picture.height);
    const float w = picture.width * k, h = picture.height * k;
    return Rect(area.origin.x + (area.size.width - w) / 2, area.origin.y + (area.size.height - h) / 2, w, h);
}

void VideoPlayer::draw(DrawContext& ctx, const DrawState& state) const {
    if (!clip_ || state_ == State::Idle) return;
    // A decoding clip may block here until its worker delivers the picture for the playhead.
    TextureHandle picture = clip_->picture();
    if (!picture || picture->size.width <= 0 || picture->size.height <= 0) return;
    const std::optional<Rect> screen = fullScreen_ ? ctx.visibleWorldRect() : std::nullopt;
    // Full-screen the picture covers the screen whatever the node's own place and size.
    DrawState where = state;
    if (fullScreen_) where.transform = AffineTransform();
    // The shape is the clip's own: a picture made for a stretched frame has the frame's.
    const Size natural = clip_->pictureSize();
    Rect dest = pictureRect(natural.width > 0 && natural.height > 0 ? natural : picture->size, screen);
    if (dest.size.width <= 0 || dest.size.height <= 0) return;
    // A picture made at the size it is shown at (fitPictures) lands pixel for pixel: the copy
    // is the cheapest there is, and nothing is resampled twice.
    const AffineTransform& t = where.transform;
    const Vec2 k = deviceScale();
    if (std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f && t.a > 0 && t.d > 0) {
        const float perX = t.a * k.x, perY = t.d * k.y;  // device pixels per node unit
        // The two-pixel tolerance absorbs the rounding in play(). At scale 1.5, a width of 426.6
        // units is 639.9 pixels and was requested as 640, so dest becomes 640 / 1.5 units wide
        // about the same centre.
        if (std::fabs(dest.size.width * perX - picture->size.width) <= 2 &&
            std::fabs(dest.size.height * perY - picture->size.height) <= 2) {
            const float w = picture->size.width / perX, h = picture->size.height / perY;
            dest = Rect(dest.getMidX() - w / 2, dest.getMidY() - h / 2, w, h);
        }
    }
    Rect area(0, 0, getContentSize().width, getContentSize().height);
    if (fullScreen_) {
        const Size win = Director::getInstance()->getWinSize();
        area = screen ? *screen : Rect(0, 0, win.width, win.height);
    }
    // Black bars beside (or above and below) a picture of another shape. One thinner than a
    // device pixel (a picture of nearly the area's shape) is left out: it would not show, and a
    // screen-high sliver costs the rasteriser as much as a wide bar.
    const Color4B black{0, 0, 0, 255};
    // One device pixel in node units, so 0.5 at a combined scale of 2. The floor avoids dividing
    // by zero when a rotation makes t.a or t.d zero.
    const float minX = 1 / std::max(1e-6f, std::fabs(t.a) * k.x), minY = 1 / std::max(1e-6f, std::fabs(t.d) * k.y);
    if (dest.getMinX() - area.getMinX() >= minX)
        ctx.fillRect(where, Rect(area.getMinX(), area.getMinY(), dest.getMinX() - area.getMinX(), area.size.height), black);
    if (area.getMaxX() - dest.getMaxX() >= minX)
        ctx.fillRect(where, Rect(dest.getMaxX(), area.getMinY(), area.getMaxX() - dest.getMaxX(), area.size.height), black);
    // These bars span only the picture's width, because the side bars already run the full height
    // and cover the corners.
    if (dest.getMinY() - area.getMinY() >= minY)
        ctx.fillRect(where, Rect(dest.getMinX(), area.getMinY(), dest.size.width, dest.getMinY() - area.getMinY()), black);
    if (area.getMaxY() - dest.getMaxY() >= minY)
        ctx.fillRect(where, Rect(dest.getMinX(), dest.getMaxY(), dest.size.width, area.getMaxY() - dest.getMaxY()), black);
    ImageCommand cmd;
    // The move empties picture, so its size has to be read before this point.
    cmd.texture = std::move(picture);
    cmd.dest = dest;
    ctx.drawImage(where, cmd);
}

void VideoPlayer::emit(EventType event) {
    EventLog::instance().add("video", {{"file", file_}, {"event", std::string(eventName(event))}});
    if (!listener_) return;
    // The listener may replace itself or stop this player from inside the call.
    RefPtr<VideoPlayer> keep(this);
    // Calling a copy keeps the function object alive if the listener replaces listener_ while it
    // runs.
    Callback listener = listener_;
    listener(this, event);
}

} // namespace zel::ui
