/*
 * Lets the video widget play clips on a player that lives in the host. HostVideoBackend::open
 * numbers the player, asks the host to open it and wraps it in a HostClip, or turns to the
 * fallback backend when that cannot work. Each HostClip enters itself under its id in a map of
 * live clips. VideoPlayerEvent posts the host's news to the main thread, where the map leads to
 * the clip, which turns the news into a new length. Calls to the host also go into the event log.
 */
#include "app/host_video.h"

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/task_queue.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace game {

namespace {

// How long past its length a clip waits for the host's word before it ends on its own.
constexpr double kGrace = 1.0;

class HostClip;
// Holds plain pointers and owns nothing: a clip adds itself when built and removes itself when
// destroyed. There is no lock, so it may be touched on the main thread only.
std::map<int, HostClip*>& liveClips() {
    static std::map<int, HostClip*> clips;
    return clips;
}

void logCall(const char* method, int id) {
    zel::EventLog::instance().add("host", {{"class", std::string("activity")}, {"method", std::string(method)},
                                           {"arg", static_cast<std::int64_t>(id)}});
}

class HostClip : public zel::ui::VideoClip {
public:
    HostClip(std::shared_ptr<HostVideoCalls> host, int id, std::string file, double manifestLength)
        : host_(std::move(host)), id_(id), file_(std::move(file)), bound_(manifestLength + kGrace) {
        liveClips()[id_] = this;
    }
    ~HostClip() override {
        // With the entry gone, an event still waiting in the queue finds no clip and is dropped.
        // Ids count upwards and are not reused, so it cannot reach a later clip either.
        liveClips().erase(id_);
        logCall("videoClose", id_);
        host_->close(id_);
    }

    double length() const override { return endsAt_ >= 0 ? endsAt_ : bound_; }
    bool isStandIn() const override { return false; }

    void seek(double t) override {
        // Playing forward only moves target_. A step back of more than a microsecond, beyond mere
        // rounding, counts as a rewind: the host's player is stopped and the reported end
        // forgotten, or the clip would still have its old, short length.
        if (t + 1e-6 < target_) {
            logCall("videoStop", id_);
            host_->stop(id_);
            endsAt_ = -1;
        }
        target_ = t;
    }

    void setRunning(bool running) override {
        // Only a change reaches the host and the log; repeated calls with the same state do
        // nothing.
        if (running == running_) return;
        running_ = running;
        logCall(running ? "videoPlay" : "videoPause", id_);
        running ? host_->play(id_) : host_->pause(id_);
    }

    void place(const zel::Rect& world) override {
        auto* view = zel::Director::getInstance()->getOpenGLView();
        const zel::Size design = zel::Director::getInstance()->getWinSize();
        if (!view || design.width <= 0 || design.height <= 0) return;
        const zel::Size frame = view->getFrameSize();
        // Turns design units, with y upwards, into frame pixels, with y downwards. With a 1024x768
        // design on a 2048x1536 frame, x 100 to 300 and y 200 to 500 become x 200, y (768 - 500) *
        // 2 = 536, width 400 and height 600.
        const double kx = frame.width / design.width, ky = frame.height / design.height;
        const int x = static_cast<int>(std::lround(world.getMinX() * kx));
        const int y = static_cast<int>(std::lround((design.height - world.getMaxY()) * ky));
        // The difference of two rounded edges, not a rounded width, so the right edge lands on its
        // own nearest pixel. At a factor of 1.5, x 1 to 2 gives edges 2 and 3 and width 1;
        // rounding the width itself would give 2.
        const int w = static_cast<int>(std::lround(world.getMaxX() * kx)) - x;
        const int h = static_cast<int>(std::lround((design.height - world.getMinY()) * ky)) - y;
        const std::array<int, 4> rect{x, y, w, h};
        // The host is told only when the pixel rectangle changes, so placing the clip again and
        // again costs no host calls.
        if (rect == placed_) return;
        placed_ = rect;
        zel::EventLog::instance().add("host", {{"class", std::string("activity")}, {"method", std::string("videoSetRect")},
                                               {"arg", static_cast<std::int64_t>(id_)},
                                               {"rect", std::vector<double>{double(x), double(y), double(w), double(h)}}});
        host_->setRectangle(id_, x, y, w, h);
    }

    void report(HostVideoEvent event, int value) {
        switch (event) {
        case HostVideoEvent::READY:
            // The host's milliseconds replace the manifest's estimate: 12500 gives a bound of 13.5
            // s. A value of zero or less keeps the earlier bound.
            if (value > 0) bound_ = value / 1000.0 + kGrace;
            break;
        case HostVideoEvent::FAILED:
            zel::logDebug("video " + file_ + ": the host's player failed; the video ends");
            [[fallthrough]];
        case HostVideoEvent::COMPLETED:
            // The playhead reaches this in its next frame, which completes the clip.
            endsAt_ = target_;
            break;
        }
    }

private:
    std::shared_ptr<HostVideoCalls> host_;
    const int id_;
    const std::string file_;
    double bound_;
    // In seconds; negative while the host has reported no end.
    double endsAt_ = -1;
    // The playhead as last set by seek, in seconds; a reported end is put here.
    double target_ = 0;
    bool running_ = false;
    std::array<int, 4> placed_{-1, -1, -1, -1};
};

} // namespace

HostVideoBackend::HostVideoBackend(std::shared_ptr<HostVideoCalls> host, std::shared_ptr<zel::ui::VideoBackend> fallback)
    : host_(std::move(host)), fallback_(fallback ? std::move(fallback) : std::make_shared<zel::ui::HeadlessVideoBackend>()) {}

std::unique_ptr<zel::ui::VideoClip> HostVideoBackend::open(const std::string& file) {
    const std::optional<std::filesystem::path> path = zel::Assets::instance().fullPath(file);
    // The stand-in of a file the pack lacks, or of one the host cannot play, times itself.
    if (!path || !host_) return fallback_->open(file);
    const int id = nextId_++;
    const bool opened = host_->open(id, file, path->string());
    std::vector<zel::LogField> fields{{"class", std::string("activity")}, {"method", std::string("videoOpen")},
                                      {"arg", static_cast<std::int64_t>(id)}, {"file", file}};
    if (!opened) fields.push_back({"missing", true});
    zel::EventLog::instance().add("host", std::move(fields));
    // No HostClip is built for a refused player, so no close is sent for its id; the id itself
    // stays used up.
    if (!opened) {
        std::unique_ptr<zel::ui::VideoClip> standIn = fallback_->open(file);
        zel::logDebug("video " + file + ": the host has no video player; playing the stand-in");
        return standIn;
    }
    // Negative means no length known. The constructor adds the grace second, so the 60 s default
    // lets the clip run 61 s at most if the host stays silent.
    double manifestLength = -1;
    if (const zel::ManifestEntry* entry = zel::Assets::instance().manifestEntry(file))
        manifestLength = zel::ui::HeadlessVideoBackend::lengthFromDescription(entry->description);
    // Without a length anywhere, the host has a minute to say how long it is.
    if (manifestLength < 0) manifestLength = 60;
    return std::make_unique<HostClip>(host_, id, file, manifestLength);
}

} // namespace game

void VideoPlayerEvent(int id, int event, int value) {
    // Checked before the cast, so only numbers that HostVideoEvent names get through.
    if (event < 0 || event > 2) return;
    // The clip is looked up inside the task, not here, because it may be destroyed between the
    // post and the run. Everything captured is a plain int copy.
    zel::MainThreadQueue::instance().post([id, event, value] {
        auto& clips = game::liveClips();
        if (auto it = clips.find(id); it != clips.end()) it->second->report(static_cast<game::HostVideoEvent>(event), value);
    });
}
