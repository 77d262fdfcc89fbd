#include "app/bridge.h"

#include <atomic>
#include <climits>
#include <cstdint>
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

void deliverReward(void (QuorvaneRewardListener::*method)()) {
    const std::uint64_t seen = g_rewardGeneration.load();
    zel::MainThreadQueue::instance().post([seen, method] {
        if (g_rewardGeneration.load() != seen || !g_rewardListener) return;
        (g_rewardListener->*method)();
    });
}

} // namespace

void Quorvane::showBannerAdsBottom() { callAds("bannerAdBottom"); }
void Quorvane::hideBannerAds() { callAds("hideBanner"); }
void Quorvane::showRectangleBanner(int position) { callAds("showRectangleBanner", kIntVoid, &position); }
void Quorvane::hideRectangleBanner() { callAds("rectangleBannerHide"); }
void Quorvane::showInterstitialAds() { callAds("interstitialAd"); }
void Quorvane::showRewardAds() { callAds("RewardVideoAD"); }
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
void QuorvaneOnRewardAdFailedToLoad() { deliverReward(&QuorvaneRewardListener::onRewardAdFailedToLoad); }
void QuorvaneOnUserEarnedReward() { deliverReward(&QuorvaneRewardListener::onUserEarnedReward); }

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
