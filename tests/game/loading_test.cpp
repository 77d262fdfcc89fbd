// The ad loading screen: five seconds that nothing the child does can change.
#include "harness.h"

#include "app/screen.h"
#include "engine/director.h"
#include "menus/loading_add.h"

#include <string>

using testing_support::GameTest;

// Times in these tests count from created_, the clock just after the screen's first frame, so
// openLoading must come before advanceTo and laterReplaces.
class LoadingTest : public GameTest {
protected:
    // Arrives at the ad loading screen with `wich` as the chosen mini-game; returns once the frame
    // that starts it has run.
    loading_add* openLoading(int wich) {
        boot();
        s().advance(1.0);
        // Set after the boot and before the screen is asked for, so the chosen game is in place
        // for its whole life.
        WichMinigame = wich;
        game::replaceWithScreen("loading_add", zel::Transition::fade(1.0f));
        s().frames(1);
        created_ = s().time();
        return dynamic_cast<loading_add*>(s().scene()->getChildren().front());
    }
    // Advances only by what is left, so time spent in between counts: at 1.5 s, advanceTo(3.0)
    // runs 1.5 s more. Targets must therefore rise.
    void advanceTo(double sinceCreation) { s().advance(sinceCreation - (s().time() - created_)); }
    // Every replacement asked for after this screen's own.
    std::vector<const zel::LogRecord*> laterReplaces() {
        std::vector<const zel::LogRecord*> out;
        // The request for the loading screen itself was logged before created_, so the strict
        // comparison leaves it out.
        for (const auto* r : s().log().find("replace"))
            if (r->t > created_) out.push_back(r);
        return out;
    }
    double created_ = 0;
};

TEST_F(LoadingTest, AsksForAnAdvertisementAtTwoSecondsAndLeavesAtFiveByTheChosenGame) {
    // 1 and 3 share a destination, and a number without a case of its own, such as 7, goes to the
    // level map like 0.
    const std::pair<int, const char*> cases[] = {
        {0, "Level_Screen"}, {1, "Minigame_Selection"}, {2, "Jigsaw_SubLevel"}, {3, "Minigame_Selection"}, {7, "Level_Screen"}};
    for (const auto& [wich, next] : cases) {
        SCOPED_TRACE(wich);
        openLoading(wich);
        // Stops one frame short, so the single frame after it pins the advertisement to the 2 s
        // mark. The same is done at 5 s.
        advanceTo(2.0 - 1.0 / 60);
        EXPECT_EQ(hostCalls("interstitialAd"), 0u);
        s().frames(1);
        EXPECT_EQ(hostCalls("interstitialAd"), 1u);
        EXPECT_EQ(s().host().interstitialsShown(), 1);
        advanceTo(5.0 - 1.0 / 60);
        EXPECT_TRUE(laterReplaces().empty());
        s().frames(1);
        auto asked = laterReplaces();
        // Guards the index below and shows that the screen leaves only once.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0]->str("class"), next);
        EXPECT_EQ(asked[0]->str("transition"), "fade");
        EXPECT_DOUBLE_EQ(asked[0]->number("duration"), 1.0);
    }
}

TEST_F(LoadingTest, ShowsTheTitleTheTextAndABarThatFillsInFiveSeconds) {
    loading_add* l = openLoading(0);
    EXPECT_EQ(l->title->getPosition(), zel::Vec2(389.99f, 726.32f));
    EXPECT_EQ(l->title->getLocalZOrder(), 20);
    EXPECT_EQ(l->loadingText->getString(), "Loading Ads...");
    EXPECT_EQ(l->loadingText->getFontFile(), "BD_Cartoon_Shout_0.ttf");
    EXPECT_EQ(l->loadingText->getTextColor(), (zel::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(l->progressBar->getType(), zel::ProgressTimer::Type::BAR);
    // Midpoint x 0 with a change rate of (1, 0) makes the bar grow from its left edge, in width
    // only.
    EXPECT_EQ(l->progressBar->getMidpoint(), zel::Vec2(0, 1));
    EXPECT_EQ(l->progressBar->getBarChangeRate(), zel::Vec2(1, 0));
    EXPECT_EQ(l->progressBar->displayedFile(), "Progress_bar.png");
    EXPECT_FLOAT_EQ(l->progressBar->getPercentage(), 0);

    advanceTo(2.0);
    // Two of the five seconds give 40 percent, so the visible part is 0.4 of the bar's width,
    // starting at 0.
    EXPECT_NEAR(l->progressBar->getPercentage(), 40, 0.01);
    const zel::Rect shown = l->progressBar->barVisibleRect();
    EXPECT_FLOAT_EQ(shown.getMinX(), 0);
    EXPECT_NEAR(shown.size.width, 0.4f * l->progressBar->getContentSize().width, 0.1f);
    advanceTo(5.0);
    EXPECT_FLOAT_EQ(l->progressBar->getPercentage(), 100);
}

TEST_F(LoadingTest, TapsAndTheBackKeyChangeNothing) {
    loading_add* l = openLoading(0);
    advanceTo(1.5);
    // Input must be on here; with the dispatcher off the taps would be dropped before reaching the
    // screen, and the test would pass without testing it.
    ASSERT_TRUE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    for (auto [x, y] : {std::pair{384.0f, 512.0f}, {390.0f, 726.0f}, {384.0f, 234.0f}, {390.0f, 137.0f}, {20.0f, 1000.0f}})
        s().tap(x, y);
    // Pressed at 1.5 s and again at 3 s, so once before and once after the advertisement.
    s().backKey();
    advanceTo(3.0);
    s().backKey();
    advanceTo(4.9);
    EXPECT_FALSE(l->isKeyboardEnabled());
    EXPECT_EQ(sounds("tap button.mp3"), 0u);
    EXPECT_EQ(hostCalls("popup1"), 0u);
    EXPECT_TRUE(laterReplaces().empty());
    advanceTo(5.5);
    // Still a single replacement, at its usual time: the taps and keys neither hurried it nor
    // added another.
    ASSERT_EQ(laterReplaces().size(), 1u);
    EXPECT_EQ(laterReplaces()[0]->str("class"), "Level_Screen");
}
