/*
 * Runs the game through the process-wide Director: the constructor boots a platform built from the
 * options, launch() runs the delegate's start-up, and time and input calls then push whole frames
 * through mainLoop(). Touch calls turn design points into view points, hand them to the Director
 * and run one frame, so the game has reacted by the time they return. The reading calls look at
 * the running scene as it stands. A stop flag shared by all sessions is checked before a frame
 * starts.
 */
#include "harness/session.h"

#include "app/AppDelegate.h"
#include "app/boot.h"
#include "engine/skeleton_node.h"

#include "zelvora/build_settings.h"

#include <atomic>
#include <cmath>
#include <functional>

namespace game {

std::filesystem::path defaultManifestPath() { return ZELVORA_SOURCE_MANIFEST_DIR; }

Session::Session(SessionOptions options) : options_(std::move(options)) {
    host_ = std::make_shared<SimulatedHost>();
    host_->setRewardDelay(std::chrono::milliseconds(0));
    // Videos pay on a frame, never at a moment of the wall clock, so a run repeats byte for byte.
    host_->setRewardAfterFrames(SimulatedHost::kDefaultRewardFrames);
    host_->setBannerHeight(options_.bannerHeight);

    Platform platform;
    platform.frameWidth = options_.frameWidth;
    platform.frameHeight = options_.frameHeight;
    platform.assetDirs = options_.assetDirs;
    platform.manifest = options_.manifest;
    if (options_.audio) {
        platform.audio = options_.audio;
    } else {
        // Set on this branch alone, so audio_ stays null when the caller brings a backend.
        audio_ = std::make_shared<zel::RecorderAudioBackend>();
        platform.audio = audio_;
    }
    // A wrapper gets a reference, not ownership: host_ keeps the simulated host alive, and host()
    // still reaches it behind the wrapper.
    platform.host = options_.hostAround ? options_.hostAround(*host_) : host_;
    platform.urlOpener = options_.urlOpener;
    platform.storeFile = options_.storeFile;
    platform.logSink = options_.logSink;
    platform.keepLog = options_.keepLog;
    platform.seed = options_.seed;
    boot(platform);
    // The hook holds a bare pointer that does not keep the host alive, so frames may run only
    // while this session's host exists.
    zel::Director::getInstance()->setFrameStartHook([host = host_.get()](std::uint64_t frame) { host->onFrame(frame); });
}

Session::~Session() {
    // Joined before shutdown(), so no reward thread is still running while the game is taken down.
    host_->joinRewardThreads();
    shutdown();
}

void Session::launch() {
    // The delegate lives for this call only, and the background and foreground calls make their
    // own, so nothing can be carried between them in its members.
    AppDelegate app;
    app.initGLContextAttrs();
    app.applicationDidFinishLaunching();
}

void Session::enterBackground() { AppDelegate().applicationDidEnterBackground(); }
void Session::enterForeground() { AppDelegate().applicationWillEnterForeground(); }

namespace {
// One flag for the process: once set it also holds back later sessions, until clearStop().
std::atomic<bool> stopAsked{false};
// A lock-based atomic could deadlock if the signal interrupted the thread holding its lock.
static_assert(std::atomic<bool>::is_always_lock_free, "stop() is called from a signal handler");
} // namespace

void Session::stop() { stopAsked.store(true, std::memory_order_relaxed); }
bool Session::stopped() { return stopAsked.load(std::memory_order_relaxed); }
void Session::clearStop() { stopAsked.store(false, std::memory_order_relaxed); }

void Session::frames(int n) {
    auto* d = zel::Director::getInstance();
    for (int i = 0; i < n && !stopped(); ++i) d->mainLoop();
}

void Session::advance(double seconds) {
    // With an interval of 1/60 s, 0.1 s gives 6 frames, 0.02 s is 1.2 and gives 1, and 0.005 s is
    // 0.3 and runs none.
    frames(static_cast<int>(std::lround(seconds / zel::Director::getInstance()->getAnimationInterval())));
}

double Session::time() const { return zel::Director::getInstance()->getTime(); }

template <class Done>
bool Session::runUntil(Done done, double seconds) {
    const long limit = std::lround(seconds / zel::Director::getInstance()->getAnimationInterval());
    for (long i = 0; i < limit; ++i) {
        if (done()) return true;
        frames(1);
    }
    // Asked once more because the last frame may have met the condition; with a limit of 0 this is
    // the only check.
    return done();
}

bool Session::runUntilShown(const std::string& screenClass, double seconds) {
    return runUntil([&] { return sceneClass() == screenClass && !zel::Director::getInstance()->isInTransition(); },
                    seconds);
}

bool Session::runUntilScenesSettle(double seconds) {
    auto* d = zel::Director::getInstance();
    return runUntil([d] { return !(d->isInTransition() || d->hasPendingReplacement()); }, seconds);
}

zel::Vec2 Session::toView(float x, float y) const {
    return zel::Director::getInstance()->getOpenGLView()->designToView({x, y});
}

void Session::press(float x, float y, int finger) {
    if (finger < 0 || finger >= kFingers) return;
    Finger& f = fingers_[static_cast<std::size_t>(finger)];
    auto v = toView(x, y);
    // A finger pressed again without lifting: the old touch ends where it was first.
    if (f.id) zel::Director::getInstance()->handleTouchEnd(f.id, f.at.x, f.at.y);
    // Taken after the old touch has ended, which needed the previous id and position. Ids count up
    // from 1, leaving 0 to mean a lifted finger.
    f.id = nextTouchId_++;
    f.at = v;
    // The label goes in before the touch begins, so the finger is already known when the game
    // handles the touch.
    zel::Director::getInstance()->labelTouchFinger(f.id, finger);
    zel::Director::getInstance()->handleTouchBegin(f.id, v.x, v.y);
    frames(1);
}

void Session::move(float x, float y, int finger) {
    if (finger < 0 || finger >= kFingers) return;
    Finger& f = fingers_[static_cast<std::size_t>(finger)];
    if (!f.id) return;
    // Kept in view units, because cancel() and a repeated press() report this position without
    // being given a point.
    f.at = toView(x, y);
    zel::Director::getInstance()->handleTouchMove(f.id, f.at.x, f.at.y);
    frames(1);
}

void Session::release(float x, float y, int finger) {
    if (finger < 0 || finger >= kFingers) return;
    Finger& f = fingers_[static_cast<std::size_t>(finger)];
    if (!f.id) return;
    f.at = toView(x, y);
    zel::Director::getInstance()->handleTouchEnd(f.id, f.at.x, f.at.y);
    f.id = 0;
    frames(1);
}

void Session::cancel(int finger) {
    if (finger < 0 || finger >= kFingers) return;
    Finger& f = fingers_[static_cast<std::size_t>(finger)];
    if (!f.id) return;
    zel::Director::getInstance()->handleTouchCancel(f.id, f.at.x, f.at.y);
    f.id = 0;
    frames(1);
}

void Session::tap(float x, float y) {
    press(x, y);
    release(x, y);
}

void Session::drag(float x1, float y1, float x2, float y2, double seconds) {
    press(x1, y1);
    // Each step is one move and one frame: 0.5 s gives 30 moves, or 32 frames with the press and
    // release. Zero seconds still makes one move, which also avoids dividing by zero below.
    int steps = std::max(1, static_cast<int>(std::lround(seconds * 60)));
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        move(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
    }
    release(x2, y2);
}

void Session::key(int keyCode) {
    zel::Director::getInstance()->handleKeyReleased(keyCode);
    frames(1);
}

void Session::backKey() { key(zel::KeyCode::KEY_BACK); }

bool Session::tapNode(const std::string& file, int k) {
    zel::Node* n = findNode(file, k, true);
    if (!n) return false;
    // Read before the tap, since the frames it runs may move or remove the node; n must not be
    // used afterwards.
    zel::Rect box = screenBox(n);
    tap(box.getMidX(), box.getMidY());
    return true;
}

zel::Scene* Session::scene() const { return zel::Director::getInstance()->getRunningScene(); }

std::string Session::sceneClass() const {
    auto* s = scene();
    return s ? s->screenClassName() : std::string();
}

namespace {
// Adds a node before its children, the order tree() promises.
void collect(zel::Node* node, std::vector<zel::Node*>& out) {
    out.push_back(node);
    for (zel::Node* c : node->getChildren()) collect(c, out);
}
} // namespace

// Follows the child lists, while findNode() counts in drawing order, so the k-th match may differ
// between them. The pointers are borrowed and can go stale once frames run.
std::vector<zel::Node*> Session::allNodes() const {
    std::vector<zel::Node*> out;
    if (auto* s = scene()) collect(s, out);
    return out;
}

zel::Node* Session::findNode(const std::string& file, int k, bool shownOnly) const {
    std::vector<zel::Node*> order;
    if (auto* s = scene()) zel::collectInDrawOrder(s, order);
    for (zel::Node* n : order) {
        if (n->displayedFile() != file) continue;
        if (shownOnly && !n->isShown()) continue;
        // Counts down on matches only: with k = 2 the first match leaves 1 and the second reaches
        // 0 and is returned. A k of 0 or less goes further below zero and finds nothing.
        if (--k == 0) return n;
    }
    return nullptr;
}

zel::Rect Session::screenBox(const zel::Node* node) { return node->getWorldBoundingBox(); }

zel::LogRecord nodeRecord(const zel::Node* n) {
    zel::LogRecord r;
    r.t = zel::Director::getInstance()->getTime();
    r.ev = "node";
    zel::Rect box = Session::screenBox(n);
    // Null for a node without text, which is recorded as null and so stays distinct from an empty
    // text.
    const std::string* text = n->displayedText();
    r.fields = {{"id", static_cast<std::int64_t>(n->getId())},
                {"parent", n->getParent() ? zel::LogValue(static_cast<std::int64_t>(n->getParent()->getId())) : zel::LogValue(nullptr)},
                {"class", n->className()},
                {"file", n->displayedFile()},
                {"tag", static_cast<std::int64_t>(n->getTag())},
                {"name", n->getName()},
                {"x", static_cast<double>(n->getPositionX())},
                {"y", static_cast<double>(n->getPositionY())},
                {"box", std::vector<double>{box.getMinX(), box.getMinY(), box.size.width, box.size.height}},
                {"sx", static_cast<double>(n->getScaleX())},
                {"sy", static_cast<double>(n->getScaleY())},
                {"rot", static_cast<double>(n->getRotation())},
                {"opacity", static_cast<std::int64_t>(n->getOpacity())},
                {"visible", n->isVisible()},
                {"shown", n->isShown()},
                {"z", static_cast<std::int64_t>(n->getLocalZOrder())},
                {"actions", static_cast<std::int64_t>(n->getNumberOfRunningActions())},
                {"text", text ? zel::LogValue(*text) : zel::LogValue(nullptr)}};
    // Skeleton nodes carry three extra fields at the end, so a reader cannot expect the same set
    // on all records.
    if (const auto* sk = dynamic_cast<const zel::SkeletonAnimation*>(n)) {
        r.fields.push_back({"animation", sk->animationName()});
        r.fields.push_back({"loop", sk->isLooping()});
        r.fields.push_back({"track_time", static_cast<double>(sk->trackTime())});
    }
    return r;
}

std::vector<zel::LogRecord> Session::tree() const {
    std::vector<zel::LogRecord> out;
    for (zel::Node* n : allNodes()) out.push_back(nodeRecord(n));
    return out;
}

} // namespace game
