// The simulated host as the desktop window shows it, played through the real game: what the game
// asks of the host comes up on screen, and taps, the back key and time take it away again.
// The window's sources belong to the desktop program, so the SDL-free part is compiled in here.
#include "desktop/window/host_view.h"

#include "harness.h"

#include "app/bridge.h"
#include "app/globals.h"
#include "app/screen.h"
#include "engine/application.h"

#include <optional>

using testing_support::GameTest;
using window::HostView;
using window::PixelRect;

namespace {

class HostViewTest : public GameTest {
protected:
    // The launch has asked for the bottom banner; the view watches the host from then on.
    HostView& start(int bannerPixels = 100) {
        options_.bannerHeight = bannerPixels;
        boot();
        view_.emplace(s().host(), 768, 1024, bannerPixels, [this] { return now_; });
        game::setHostBackend(std::make_shared<window::ObservedHost>(s().host(), *view_));
        zel::setURLOpener([this](const std::string& url) { view_->urlOpened(url); });
        return *view_;
    }
    void TearDown() override {
        zel::setURLOpener(nullptr);
        GameTest::TearDown();
    }
    // Wall-clock time passing, as the window's loop sees it.
    void wallClock(double seconds) {
        now_ = seconds;
        view_->tick();
    }
    static void tapCentre(HostView& v, const PixelRect& r) {
        v.tap(static_cast<float>(r.x) + static_cast<float>(r.w) / 2, static_cast<float>(r.y) + static_cast<float>(r.h) / 2);
    }

    double now_ = 0;
    std::optional<HostView> view_;
};

} // namespace

TEST_F(HostViewTest, BannerFollowsWhatTheGameAskedForAndTheHeightTheHostReports) {
    HostView& v = start(100);
    EXPECT_EQ(v.bottomBanner(), (PixelRect{0, 924, 768, 100}));
    EXPECT_EQ(Quorvane::getBannerHeight(), 100);
    EXPECT_FALSE(v.rectangleBanner());

    BridgeClass::showBoxAd();
    EXPECT_FALSE(v.bottomBanner());
    EXPECT_EQ(v.rectangleBanner(), (PixelRect{150, 594, 300, 250}));  // centre bottom, clear of the popup

    BridgeClass::showAd();
    EXPECT_TRUE(v.bottomBanner());
    EXPECT_FALSE(v.rectangleBanner());
    EXPECT_FALSE(v.blocksGame());
}

// The rectangle the exit popup asks for must not hide the popup's question or its buttons, at any
// frame shape.
TEST_F(HostViewTest, TheExitPopupsAdvertisementLeavesItsQuestionAndButtonsClear) {
    boot();
    for (auto [w, h] : {std::pair{768, 1024}, std::pair{1080, 1920}, std::pair{1280, 800}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        HostView v(s().host(), w, h, 100, [] { return 0.0; });
        game::setHostBackend(std::make_shared<window::ObservedHost>(s().host(), v));
        BridgeClass::showBoxAd();
        const auto ad = v.rectangleBanner();
        ASSERT_TRUE(ad);
        // Design boxes of the question (600 x 160 at 0.7, centred at (384, 100)) and of the
        // three buttons (150 x 140 at x 684, y 352..672), in the frame's pixels.
        auto toPixels = [&](float x0, float y0, float x1, float y1) {
            return PixelRect{static_cast<int>(x0 * w / 768), static_cast<int>(h - y1 * h / 1024),
                             static_cast<int>((x1 - x0) * w / 768), static_cast<int>((y1 - y0) * h / 1024)};
        };
        auto overlaps = [](const PixelRect& a, const PixelRect& b) {
            return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
        };
        EXPECT_FALSE(overlaps(*ad, toPixels(174, 44, 594, 156))) << "the question";
        EXPECT_FALSE(overlaps(*ad, toPixels(609, 282, 759, 742))) << "the buttons";
        EXPECT_GE(ad->x, 0);
        EXPECT_GE(ad->y, 0);
        BridgeClass::showAd();
    }
}

TEST_F(HostViewTest, TheAdLoadingScreensAdvertisementCoversTheGameUntilItsCloseButton) {
    HostView& v = start();
    s().advance(1.0);
    game::replaceWithScreen("loading_add", zel::Transition::fade(1.0f));
    s().advance(2.1);
    ASSERT_EQ(v.overlay(), HostView::Overlay::Interstitial);
    EXPECT_EQ(s().host().interstitialsShown(), 1);  // the host still keeps its count
    EXPECT_TRUE(v.blocksGame());

    EXPECT_TRUE(v.tap(384, 512));  // taken, but only the close button closes it
    EXPECT_TRUE(v.blocksGame());
    tapCentre(v, v.closeButton());
    EXPECT_FALSE(v.overlay());
    EXPECT_FALSE(v.tap(384, 512));  // the game's again
}

TEST_F(HostViewTest, ExitPromptBackSaysNoAndYesQuits) {
    HostView& v = start();
    s().advance(2.1);
    s().backKey();
    ASSERT_EQ(v.overlay(), HostView::Overlay::ExitPrompt);
    EXPECT_TRUE(v.backKey());
    EXPECT_FALSE(v.overlay());
    EXPECT_FALSE(v.quitRequested());

    s().backKey();
    tapCentre(v, v.noButton());
    EXPECT_FALSE(v.overlay());
    EXPECT_FALSE(v.quitRequested());

    s().backKey();
    tapCentre(v, v.dialog());  // between the buttons: nothing
    EXPECT_EQ(v.overlay(), HostView::Overlay::ExitPrompt);
    tapCentre(v, v.yesButton());
    EXPECT_TRUE(v.quitRequested());
    EXPECT_FALSE(v.backKey());
}

TEST_F(HostViewTest, RewardedVideoCountsDownThenReportsSuccessFromAnotherThread) {
    HostView& v = start();
    now_ = 10;
    BridgeClass::CallRewardVideoAd();
    ASSERT_EQ(v.overlay(), HostView::Overlay::Reward);
    EXPECT_EQ(v.rewardSecondsLeft(), 5);

    // Nothing the child does cuts it short.
    EXPECT_TRUE(v.backKey());
    EXPECT_TRUE(v.tap(384, 512));
    wallClock(14.9);
    EXPECT_EQ(v.rewardSecondsLeft(), 1);
    s().host().joinRewardThreads();
    s().frames(1);
    EXPECT_EQ(video_complete.load(), 0);

    wallClock(15.0);
    EXPECT_FALSE(v.overlay());
    s().host().joinRewardThreads();
    EXPECT_EQ(video_complete.load(), 1);
}

TEST_F(HostViewTest, OverlaysAskedForTogetherComeOneAfterAnother) {
    HostView& v = start();
    BridgeClass::CallRewardVideoAd();
    BridgeClass::admobFullAd();
    EXPECT_EQ(v.overlay(), HostView::Overlay::Reward);
    wallClock(5.0);
    ASSERT_EQ(v.overlay(), HostView::Overlay::Interstitial);
    wallClock(20.0);  // the advertisement waits for its close button, however long
    EXPECT_EQ(v.overlay(), HostView::Overlay::Interstitial);
    s().host().joinRewardThreads();
}

TEST_F(HostViewTest, StorePageAndMoreGamesAreShortNotices) {
    HostView& v = start();
    s().advance(3.0);
    s().tap(64, 963);  // rate: the store page
    s().advance(1.0);
    wallClock(1.0);
    s().tap(716, 963);  // more games
    s().advance(1.0);
    ASSERT_EQ(v.notices().size(), 2u);
    EXPECT_EQ(v.notices()[0].text, std::string("Store page: ") + game::storePageURL());
    EXPECT_EQ(v.notices()[1].text, "More games");
    EXPECT_FALSE(v.blocksGame());

    wallClock(HostView::kNoticeSeconds);
    ASSERT_EQ(v.notices().size(), 1u);
    EXPECT_EQ(v.notices()[0].text, "More games");
    wallClock(1.0 + HostView::kNoticeSeconds);
    EXPECT_TRUE(v.notices().empty());

    for (int i = 0; i < 6; ++i) BridgeClass::MoreGame();
    EXPECT_EQ(v.notices().size(), 3u);  // a child hammering the button does not fill the screen
}

TEST_F(HostViewTest, NoBannerWhenItsHeightIsZero) {
    HostView& v = start(0);
    EXPECT_FALSE(v.bottomBanner());
}
