// A stand-in for the Android host, for the desktop build and the tests: it answers the activity and
// advertising classes with the same methods and signatures the real host has, keeps the state a
// player would see (which banner is up, how many full-screen ads were shown), and plays rewarded
// videos on its own threads as the real one does.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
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

    // Rewarded videos: each one plays on a fresh thread and reports after rewardDelay().
    void setRewardDelay(Duration delay);
    Duration rewardDelay() const;
    void setRewardWillFail(bool fail);
    // The success sequence from a fresh thread, at once.
    void deliverReward();
    void joinRewardThreads();

private:
    void startVideo(Duration delay, bool fail);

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
    std::vector<std::thread> rewardThreads_;
};

} // namespace game
