// A stand-in for the Android host, for the desktop build and the tests: it answers the activity and
// advertising classes with the same methods and signatures the real host has, keeps the state a
// player would see (which banner is up, how many full-screen ads were shown), and plays rewarded
// videos on its own threads as the real one does: after a wall-clock delay, or on a chosen frame
// so that a run repeats exactly.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/host.h"

namespace game {

class SimulatedHost : public HostBackend {
public:
    using Duration = std::chrono::steady_clock::duration;

    SimulatedHost();
    ~SimulatedHost() override;  // waits for every video still playing
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    HostCallResult callStatic(const std::string& classPath, const std::string& method,
                              const std::string& signature, const int* intArg) override;

    // What bannerHeight returns while the bottom banner is up ("0" otherwise). Default "150".
    void setBannerHeightText(std::string text);
    void setBannerHeight(int pixels);

    // An incomplete host: an older build, or a flavour without ads.
    void removeClass(const std::string& classPath);
    void removeMethod(const std::string& classPath, const std::string& method);

    bool bannerShown() const;
    bool rectangleShown() const;
    int rectanglePosition() const;  // last position asked for; -1 before any
    int interstitialsShown() const;
    int exitPromptsShown() const;
    int moreAppsShown() const;

    // Rewarded videos: each one plays on a fresh thread and reports after rewardDelay() of wall-clock
    // time, as on a device, unless paid by frames.
    void setRewardDelay(Duration delay);
    Duration rewardDelay() const;
    // Paid by frames (what a Session does): a video asked for during frame F reports during frame
    // F + frames. Its reports still come from a thread of its own, but onFrame() starts that
    // thread at the start of the frame and waits for it, so the flag is stored and the listener's
    // calls are posted before the frame's timers run: the same frame on every run and machine.
    // Null: back to the wall clock.
    static constexpr int kDefaultRewardFrames = 60;
    void setRewardAfterFrames(std::optional<int> frames);
    std::optional<int> rewardAfterFrames() const;
    // The session's frame-start hook (Director::setFrameStartHook). Main thread.
    void onFrame(std::uint64_t frame);
    void setRewardWillFail(bool fail);
    // Which of its reports a watched video sends: the real host sends both, VideoSuccessCall and
    // QuorvaneOnUserEarnedReward; some hosts only one.
    enum class RewardReports { Both, VideoCallOnly, ListenerOnly };
    void setRewardReports(RewardReports reports);
    // A video watched to the end, reported from a fresh thread at once: the oldest one asked for and
    // still waiting for its frame (which then reports no more), or else one nobody asked for.
    void deliverReward();
    void joinRewardThreads();

private:
    void startVideo(Duration delay, bool fail, RewardReports reports);
    static void report(bool fail, RewardReports reports);

    struct FramedVideo {
        std::uint64_t frame;
        bool fail;
        RewardReports reports;
    };

    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::string>> methods_;  // class -> method -> signature
    std::string bannerHeightText_ = "150";
    bool bannerShown_ = false;
    bool rectangleShown_ = false;
    int rectanglePosition_ = -1;
    int interstitials_ = 0;
    int exitPrompts_ = 0;
    int moreApps_ = 0;
    Duration rewardDelay_ = std::chrono::seconds(2);
    bool rewardWillFail_ = false;
    RewardReports rewardReports_ = RewardReports::Both;
    std::optional<int> rewardFrames_;
    std::vector<FramedVideo> framedVideos_;  // in the order they were asked for
    std::vector<std::thread> rewardThreads_;
};

} // namespace game
