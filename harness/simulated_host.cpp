/*
 * Every host call is looked up by class, method and signature in methods_, then changes or reads
 * plain fields under mutex_; the getters and setters take the same lock. A rewarded video takes
 * one of two paths: queued in framedVideos_ until onFrame reaches its frame, or started at once on
 * a thread that sleeps first. Both paths end in report(), which calls into the game with mutex_
 * released.
 */
#include "harness/simulated_host.h"

#include "app/globals.h"
#include "engine/director.h"

#include <algorithm>

namespace game {

namespace {
// JNI descriptors: argument types in the parentheses, return type after them, so (I)V takes one
// int and returns nothing.
constexpr const char* kVoid = "()V";
constexpr const char* kIntVoid = "(I)V";
constexpr const char* kString = "()Ljava/lang/String;";
} // namespace

SimulatedHost::SimulatedHost() {
    methods_[AppActivityClassName] = {{"popup1", kVoid}};
    methods_[adsClassPath()] = {
        {"bannerAdBottom", kVoid},     {"hideBanner", kVoid},     {"showRectangleBanner", kIntVoid},
        {"rectangleBannerHide", kVoid}, {"interstitialAd", kVoid}, {"RewardVideoAD", kVoid},
        {"moreApps", kVoid},           {"bannerHeight", kString},
    };
}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined
// before rewardThreads_ goes.
SimulatedHost::~SimulatedHost() { joinRewardThreads(); }

HostCallResult SimulatedHost::callStatic(const std::string& classPath, const std::string& method,
                                         const std::string& signature, const int* intArg) {
    std::unique_lock lock(mutex_);
    auto c = methods_.find(classPath);
    if (c == methods_.end()) return {};
    auto m = c->second.find(method);
    // JNI looks a method up by name and signature together, so a wrong signature is as good as absent.
    if (m == c->second.end() || m->second != signature) return {};
    // *intArg is read further down, so a null one is turned away here.
    if (signature == kIntVoid && !intArg) return {};

    HostCallResult result{true, std::nullopt};
    if (classPath == AppActivityClassName) {
        if (method == "popup1") ++exitPrompts_;
        return result;
    }
    // No second class check is needed: the table only ever holds two classes, and the activity's
    // calls have returned above. bannerHeight also answers "0" while the rectangle is up, even
    // with the bottom banner shown.
    if (method == "bannerAdBottom") bannerShown_ = true;
    else if (method == "hideBanner") bannerShown_ = false;
    else if (method == "showRectangleBanner") {
        rectangleShown_ = true;
        rectanglePosition_ = *intArg;
    }
    else if (method == "rectangleBannerHide") rectangleShown_ = false;
    else if (method == "interstitialAd") ++interstitials_;
    else if (method == "moreApps") ++moreApps_;
    else if (method == "bannerHeight") result.text = bannerShown_ && !rectangleShown_ ? bannerHeightText_ : "0";
    else if (method == "RewardVideoAD") {
        if (rewardFrames_) {
            const std::uint64_t now = zel::Director::getInstance()->getTotalFrames();
            // Asked for at frame 100 with 60 frames to wait, the video is due at 160. Its outcome
            // is fixed now; later setter calls do not change it.
            framedVideos_.push_back({now + static_cast<std::uint64_t>(*rewardFrames_), rewardWillFail_, rewardReports_});
            return result;
        }
        Duration delay = rewardDelay_;
        bool fail = rewardWillFail_;
        RewardReports reports = rewardReports_;
        // startVideo locks mutex_ itself, and a std::mutex locked twice by one thread deadlocks,
        // so the settings are copied first.
        lock.unlock();
        startVideo(delay, fail, reports);
    }
    return result;
}

// The reports setting narrows only a success; QuorvaneOnRewardADLoaded is sent in all three modes,
// and a failure sends both of its calls.
void SimulatedHost::report(bool fail, RewardReports reports) {
    if (fail) {
        QuorvaneOnRewardAdFailedToLoad();
        VideoFailedCall();
    } else {
        QuorvaneOnRewardADLoaded();
        if (reports != RewardReports::VideoCallOnly) QuorvaneOnUserEarnedReward();
        if (reports != RewardReports::ListenerOnly) VideoSuccessCall();
    }
}

// The thread captures copies and no this. It may have reported before it reaches rewardThreads_,
// where it stays until joined.
void SimulatedHost::startVideo(Duration delay, bool fail, RewardReports reports) {
    std::thread t([delay, fail, reports] {
        if (delay > Duration::zero()) std::this_thread::sleep_for(delay);
        report(fail, reports);
    });
    std::lock_guard lock(mutex_);
    rewardThreads_.push_back(std::move(t));
}

void SimulatedHost::deliverReward() {
    RewardReports reports;
    {
        std::lock_guard lock(mutex_);
        reports = rewardReports_;
        // The video the game is waiting for is the one watched now, not a second one.
        if (!framedVideos_.empty()) {
            // Only the entry's reports are used, not its fail flag: a delivered video counts as a
            // success.
            reports = framedVideos_.front().reports;
            framedVideos_.erase(framedVideos_.begin());
        }
    }
    startVideo(Duration::zero(), false, reports);
}

void SimulatedHost::onFrame(std::uint64_t frame) {
    std::vector<FramedVideo> due;
    {
        std::lock_guard lock(mutex_);
        // Due frames need not rise along the queue: one asked for at 100 with 60 to wait is due at
        // 160, one at 110 with 5 at 115. The whole queue is therefore searched, and the stable
        // partition keeps the asking order.
        auto firstLater = std::stable_partition(framedVideos_.begin(), framedVideos_.end(),
                                                [frame](const FramedVideo& v) { return v.frame <= frame; });
        due.assign(framedVideos_.begin(), firstLater);
        framedVideos_.erase(framedVideos_.begin(), firstLater);
    }
    // One at a time and waited for: the reports land in the order the videos were asked for, all
    // of them before this frame goes on.
    for (const FramedVideo& v : due) std::thread([v] { report(v.fail, v.reports); }).join();
}

void SimulatedHost::setRewardAfterFrames(std::optional<int> frames) {
    std::lock_guard lock(mutex_);
    // A negative count becomes 0, since the cast to unsigned in callStatic would turn it into a
    // huge frame number. Videos already queued keep their frame.
    rewardFrames_ = frames ? std::optional<int>(std::max(0, *frames)) : std::nullopt;
}

std::optional<int> SimulatedHost::rewardAfterFrames() const {
    std::lock_guard lock(mutex_);
    return rewardFrames_;
}

// Call it without mutex_ held and not from a reward thread, which cannot join itself. Videos
// queued for a frame have no thread yet and are not waited for.
void SimulatedHost::joinRewardThreads() {
    // Joined outside the lock: new videos may be started meanwhile, and they are joined on the next pass.
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(rewardThreads_);
        }
        if (threads.empty()) return;
        for (auto& t : threads) t.join();
    }
}

void SimulatedHost::setBannerHeightText(std::string text) {
    std::lock_guard lock(mutex_);
    bannerHeightText_ = std::move(text);
}

void SimulatedHost::setBannerHeight(int pixels) { setBannerHeightText(std::to_string(pixels)); }

// Later calls to the class get the empty result, but state already set, such as a shown banner,
// stays.
void SimulatedHost::removeClass(const std::string& classPath) {
    std::lock_guard lock(mutex_);
    methods_.erase(classPath);
}

void SimulatedHost::removeMethod(const std::string& classPath, const std::string& method) {
    std::lock_guard lock(mutex_);
    auto c = methods_.find(classPath);
    if (c != methods_.end()) c->second.erase(method);
}

bool SimulatedHost::bannerShown() const { std::lock_guard lock(mutex_); return bannerShown_; }
bool SimulatedHost::rectangleShown() const { std::lock_guard lock(mutex_); return rectangleShown_; }
int SimulatedHost::rectanglePosition() const { std::lock_guard lock(mutex_); return rectanglePosition_; }
int SimulatedHost::interstitialsShown() const { std::lock_guard lock(mutex_); return interstitials_; }
int SimulatedHost::exitPromptsShown() const { std::lock_guard lock(mutex_); return exitPrompts_; }
int SimulatedHost::moreAppsShown() const { std::lock_guard lock(mutex_); return moreApps_; }

void SimulatedHost::setRewardDelay(Duration delay) { std::lock_guard lock(mutex_); rewardDelay_ = delay; }
SimulatedHost::Duration SimulatedHost::rewardDelay() const { std::lock_guard lock(mutex_); return rewardDelay_; }
void SimulatedHost::setRewardWillFail(bool fail) { std::lock_guard lock(mutex_); rewardWillFail_ = fail; }
void SimulatedHost::setRewardReports(RewardReports reports) { std::lock_guard lock(mutex_); rewardReports_ = reports; }

} // namespace game
