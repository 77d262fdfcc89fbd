// The game's calls into the host's advertising and activity classes, and the listener through which
// a screen hears about rewarded videos.
#pragma once

#include <string_view>

// Where the host places the rectangle banner. The host reads the raw number, so the values are fixed.
enum rectangleBannerPostion {
    RECT_TOP_LEFT = 0,
    RECT_TOP_CENTER = 1,
    RECT_TOP_RIGHT = 2,
    RECT_CENTER = 3,
    RECT_CENTER_BOTTOM = 4,
    RECT_BOTTOM_LEFT = 5,
    RECT_BOTTOM_RIGHT = 6,
};

// Called on the main thread only, during MainThreadQueue::runPending(), and only while this very
// registration is still in place.
class QuorvaneRewardListener {
public:
    virtual ~QuorvaneRewardListener() = default;
    virtual void onRewardAdLoaded() = 0;
    virtual void onRewardAdFailedToLoad() = 0;
    virtual void onUserEarnedReward() = 0;
};

// One static per host method of the advertising class. Main thread only.
class Quorvane {
public:
    static void showBannerAdsBottom();
    static void hideBannerAds();
    static void showRectangleBanner(int position);
    static void hideRectangleBanner();
    static void showInterstitialAds();
    static void showRewardAds();
    static void showMoreApps();
    // 0 when the host has no such method or no banner is up.
    static int getBannerHeight();

    // At most one listener; setting replaces any earlier one. A listener must remove itself before
    // it is destroyed; callbacks already on their way to it are then dropped.
    static void setQuorvaneRewardListener(QuorvaneRewardListener* listener);
    static void removeQuorvaneRewardListener();
    static QuorvaneRewardListener* rewardListener();
};

// What the screens call. Main thread only.
class BridgeClass {
public:
    static void showAd();             // bottom banner in place of the rectangle
    static void showBoxAd();          // rectangle banner in place of the bottom one
    static void admobFullAd();
    static void CallRewardVideoAd();
    static void MoreGame();
    static void RateGame();
    static void exitGame();           // the host's own exit prompt
    // Factor by which to shrink the layer so it clears the bottom banner; 1 when there is none.
    static float scaleMyView();
};

namespace game {
// The host reports the banner height as text. Read like atoi, but out-of-range values saturate.
int parseBannerHeight(std::string_view text);
// Forgets the registered listener and the last banner answer (a new process, in tests).
void resetBridgeState();
// Every advertising and activity operation the screens can ask for, each once: a host that lacks
// some of its classes or methods must come through all of them.
void callEveryBridgeOperation();
} // namespace game
