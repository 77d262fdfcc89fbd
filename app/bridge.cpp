#include "app/bridge.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/host.h"
#include "engine/application.h"
#include "engine/event_log.h"
#include "engine/task_queue.h"

namespace {

constexpr const char* kVoid = "()V";
constexpr const char* kIntVoid = "(I)V";
constexpr const char* kString = "()Ljava/lang/String;";

std::optional<game::HostCallResult> g_lastQuietAnswer;

// The log entry is written here rather than by each backend so that the simulated host and the JNI
// one leave identical traces for the same game run.
game::HostCallResult callHost(const char* logClass, const char* classPath, const char* method,
                              const char* signature, const int* intArg = nullptr, bool logOnlyChanges = false) {
    game::HostCallResult result;
    if (game::HostBackend* backend = game::hostBackend())
        result = backend->callStatic(classPath, method, signature, intArg);

    if (logOnlyChanges) {
        // Asked every frame by every fitted screen: a record per frame would bury everything else,
        // so only a changed answer is worth a line.
        auto& last = g_lastQuietAnswer;
        if (last && last->found == result.found && last->text == result.text) return result;
        last = result;
    }

    std::vector<zel::LogField> fields{{"class", std::string(logClass)}, {"method", std::string(method)}};
    if (intArg) fields.push_back({"arg", static_cast<std::int64_t>(*intArg)});
    if (!result.found) fields.push_back({"missing", true});
    zel::EventLog::instance().add("host", std::move(fields));
    return result;
}

void callAds(const char* method, const char* signature = kVoid, const int* intArg = nullptr) {
    callHost("ads", game::adsClassPath(), method, signature, intArg);
}

// The host calls back on its own threads, and the listening screen may be torn down on the main
// thread at any moment. So the pointer is touched on the main thread only; other threads see just
// the generation, and a callback is delivered only if no set/remove happened since it was raised.
QuorvaneRewardListener* g_rewardListener = nullptr;
std::atomic<std::uint64_t> g_rewardGeneration{0};

// A watched video is reported twice, by VideoSuccessCall on the activity and by
// QuorvaneOnUserEarnedReward on the reward class, from any thread and in either order; the second
// often lands a frame after the screen took the first. So the ledger keeps, per video the game
// asked for, which report is still to come: the first report to take effect (the flag stored, the
// listener called) settles the video, and its partner is dropped as an echo. A failure settles a
// video too (its partner still passes: clearing a flag or a call that does nothing cannot pay
// twice). Reports nobody asked for pass as they come.
enum VideoReport { kSuccess, kEarned, kFailed, kFailedToLoad, kReportKinds };

constexpr VideoReport partnerOf(VideoReport r) {
    switch (r) {
    case kSuccess: return kEarned;
    case kEarned: return kSuccess;
    case kFailed: return kFailedToLoad;
    default: return kFailed;
    }
}

struct VideoLedger {
    std::mutex mutex;
    int asked = 0;                   // videos asked for and not settled yet
    int echoes[kReportKinds] = {};   // reports still due from videos already settled
};

VideoLedger& ledger() {
    static VideoLedger l;
    return l;
}

// False for the echo of a watched video that has already paid.
bool settleVideo(VideoReport report) {
    VideoLedger& l = ledger();
    std::lock_guard lock(l.mutex);
    const bool reward = report == kSuccess || report == kEarned;
    if (l.echoes[report] > 0) {
        --l.echoes[report];
        return !reward;
    }
    if (l.asked > 0) {
        --l.asked;
        ++l.echoes[partnerOf(report)];
    }
    return true;
}

// `settles`: the report counts towards its video when it reaches a listener, not when it is raised.
// One that reaches nobody must leave the video to its partner, or a reward would be lost with the
// screen that went meanwhile.
void deliverReward(void (QuorvaneRewardListener::*method)(), std::optional<VideoReport> settles = std::nullopt) {
    const std::uint64_t seen = g_rewardGeneration.load();
    zel::MainThreadQueue::instance().post([seen, method, settles] {
        if (g_rewardGeneration.load() != seen || !g_rewardListener) return;
        if (settles && !settleVideo(*settles)) return;
        (g_rewardListener->*method)();
    });
}

} // namespace

void Quorvane::showBannerAdsBottom() { callAds("bannerAdBottom"); }
void Quorvane::hideBannerAds() { callAds("hideBanner"); }
void Quorvane::showRectangleBanner(int position) { callAds("showRectangleBanner", kIntVoid, &position); }
void Quorvane::hideRectangleBanner() { callAds("rectangleBannerHide"); }
void Quorvane::showInterstitialAds() { callAds("interstitialAd"); }
void Quorvane::showRewardAds() {
    // Counted before the call: a host may report the video before the call returns.
    VideoLedger& l = ledger();
    {
        std::lock_guard lock(l.mutex);
        ++l.asked;
        // An echo still due belongs to an earlier video whose host reported it once only; left in
        // place it would swallow this video's report.
        for (int& e : l.echoes) e = 0;
    }
    const game::HostCallResult r = callHost("ads", game::adsClassPath(), "RewardVideoAD", kVoid);
    if (!r.found) {
        std::lock_guard lock(l.mutex);
        if (l.asked > 0) --l.asked;  // no video is coming
    }
}
void Quorvane::showMoreApps() { callAds("moreApps"); }

int Quorvane::getBannerHeight() {
    game::HostCallResult r = callHost("ads", game::adsClassPath(), "bannerHeight", kString, nullptr, true);
    if (!r.found || !r.text) return 0;
    return game::parseBannerHeight(*r.text);
}

void Quorvane::setQuorvaneRewardListener(QuorvaneRewardListener* listener) {
    g_rewardListener = listener;
    g_rewardGeneration.fetch_add(1);
}

void Quorvane::removeQuorvaneRewardListener() { setQuorvaneRewardListener(nullptr); }

QuorvaneRewardListener* Quorvane::rewardListener() { return g_rewardListener; }

void QuorvaneOnRewardADLoaded() { deliverReward(&QuorvaneRewardListener::onRewardAdLoaded); }

void QuorvaneOnRewardAdFailedToLoad() {
    deliverReward(&QuorvaneRewardListener::onRewardAdFailedToLoad, kFailedToLoad);
}

void QuorvaneOnUserEarnedReward() { deliverReward(&QuorvaneRewardListener::onUserEarnedReward, kEarned); }

void VideoSuccessCall() {
    if (settleVideo(kSuccess)) video_complete.store(1);
}

void VideoFailedCall() {
    if (settleVideo(kFailed)) video_complete.store(0);
}

void BridgeClass::showAd() {
    Quorvane::hideRectangleBanner();
    Quorvane::showBannerAdsBottom();
}

void BridgeClass::showBoxAd() {
    Quorvane::hideBannerAds();
    Quorvane::showRectangleBanner(RECT_CENTER_BOTTOM);
}

void BridgeClass::admobFullAd() { Quorvane::showInterstitialAds(); }
void BridgeClass::CallRewardVideoAd() { Quorvane::showRewardAds(); }
void BridgeClass::MoreGame() { Quorvane::showMoreApps(); }
void BridgeClass::RateGame() { zel::openURL(game::storePageURL()); }
void BridgeClass::exitGame() { callHost("activity", AppActivityClassName, "popup1", kVoid); }

float BridgeClass::scaleMyView() {
    // A scale of zero, below zero or NaN would make the whole layer vanish or flip, so a height the
    // screen cannot fit counts as no banner at all.
    if (!(heightY > 0.0f)) return 1.0f;
    double h = Quorvane::getBannerHeight();
    if (h < 0 || h >= static_cast<double>(heightY)) h = 0;
    return static_cast<float>(1.0 - h / static_cast<double>(heightY));
}

namespace game {

void resetBridgeState() {
    g_lastQuietAnswer.reset();
    Quorvane::removeQuorvaneRewardListener();
    VideoLedger& l = ledger();
    std::lock_guard lock(l.mutex);
    l.asked = 0;
    for (int& e : l.echoes) e = 0;
}

void callEveryBridgeOperation() {
    Quorvane::showBannerAdsBottom();
    Quorvane::hideBannerAds();
    Quorvane::showRectangleBanner(RECT_CENTER_BOTTOM);
    Quorvane::hideRectangleBanner();
    Quorvane::showInterstitialAds();
    Quorvane::showRewardAds();
    Quorvane::showMoreApps();
    BridgeClass::showAd();
    BridgeClass::showBoxAd();
    BridgeClass::admobFullAd();
    BridgeClass::CallRewardVideoAd();
    BridgeClass::MoreGame();
    BridgeClass::RateGame();
    BridgeClass::exitGame();
}

int parseBannerHeight(std::string_view text) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // Accumulated as a magnitude in 64 bits and capped once past the int range, so even a very long
    // run of digits cannot overflow.
    constexpr std::int64_t cap = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > cap) magnitude = cap;
    }
    if (negative) return magnitude >= cap ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

} // namespace game
