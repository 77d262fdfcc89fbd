// The in-game panel's popups as the child meets them on the real screens: while one is open nothing
// beneath it takes a touch or a typed letter, and whatever leaves a screen leaves the host's
// adverts as the popup's no would (rectangle hidden, bottom banner back) before the next screen.
#include "harness.h"

#include "activities/card/card_view.h"
#include "activities/supermarket/Sorting_SuperMarket.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/ui/text_field.h"
#include "menus/setting_panel.h"
#include "minigames/spot/spot_the_difference.h"

#include <string>
#include <vector>

using testing_support::GameTest;
using zel::Vec2;

namespace {

Vec2 centreOf(const zel::Node* n) {
    const zel::Rect r = game::Session::screenBox(n);
    return {r.getMidX(), r.getMidY()};
}

const Vec2 kNowhere{-12345, -12345};

} // namespace

class PopupCoverTest : public GameTest {
protected:
    // Spot the difference at `level` showing `picture`, once its fade-in is over.
    spot_the_difference* openSpot(int level, int picture) {
        boot();
        WichMinigame = 3;
        which_level_start = level;
        Puzzle_Sequence[level] = picture;
        s().scene()->scheduleOnce(
            [](float) { game::replaceWithScreen("spot_the_difference", zel::Transition::fade(1.0f)); }, 0, "open");
        s().frames(1);
        loaded_ = s().time();
        s().advance(1.1);
        EXPECT_EQ(s().sceneClass(), "spot_the_difference");
        return dynamic_cast<spot_the_difference*>(s().scene()->getChildren().front());
    }
    card_view* openCard() {
        boot();
        s().advance(1.0);
        isWhichLevel = 2;
        game::replaceWithScreen("card_view", zel::Transition::fade(1.0f));
        s().frames(1);
        s().advance(2.1);  // the fade, and the card's back key is on
        return dynamic_cast<card_view*>(s().scene()->getChildren().front());
    }
    // The menu button of a folded panel: the settings button first, then the menu button.
    void openExitPopupByTouch() {
        ASSERT_TRUE(s().tapNode("Btn_setting.png"));
        s().advance(0.9);
        ASSERT_TRUE(s().tapNode("Btn_Menu.png"));
        s().advance(0.4);
        ASSERT_TRUE(isExitPopupVisible);
    }

    struct Beneath {
        std::vector<Vec2> points;  // where a tap reached something under the popup
        int taps = 0;
    };
    // Taps every 40 points over the whole screen (and at `extra` points), sparing the boxes of the
    // popup's own buttons. A tap reached beneath when the screen's or the panel's own listener saw
    // it, or when it made a sound, a host call, a scene change, a link or a store write.
    Beneath tapTheGrid(game::ScreenLayer* screen, setting_panel* panel, const std::vector<const zel::Node*>& buttons,
                       std::vector<Vec2> extra = {}) {
        std::vector<Vec2> points = std::move(extra);
        for (float y = 0; y <= 1000; y += 40)
            for (float x = 0; x <= 760; x += 40) points.push_back({x, y});
        Beneath out;
        for (Vec2 p : points) {
            bool spared = false;
            for (const zel::Node* b : buttons) spared |= game::Session::screenBox(b).containsPoint(p);
            if (spared) continue;
            screen->touchPoint = kNowhere;
            panel->touchPoint = kNowhere;
            const std::size_t before = answers();
            s().tap(p.x, p.y);
            ++out.taps;
            if (screen->touchPoint != kNowhere || panel->touchPoint != kNowhere || answers() != before)
                out.points.push_back(p);
        }
        return out;
    }
    std::size_t answers() const {
        const auto& log = zel::EventLog::instance();
        return log.count("sound") + log.count("host") + log.count("replace") + log.count("url") + log.count("store");
    }
    static std::string describe(const std::vector<Vec2>& points) {
        std::string out;
        for (std::size_t i = 0; i < points.size() && i < 12; ++i)
            out += "(" + std::to_string(static_cast<int>(points[i].x)) + ", " + std::to_string(static_cast<int>(points[i].y)) + ") ";
        return out;
    }

    // Walks the log: at every scene change asked for, the rectangle advert must be down and the
    // bottom banner up. Returns how often the rectangle was shown, so a test can tell that the
    // popup really had been open.
    int expectAdvertsBackAtEveryReplace() {
        bool rectangle = false, banner = false;
        int rectangles = 0;
        for (const zel::LogRecord& r : s().log().records()) {
            if (r.ev == "host") {
                const std::string m = r.str("method");
                if (m == "showRectangleBanner") rectangle = true, ++rectangles;
                if (m == "rectangleBannerHide") rectangle = false;
                if (m == "bannerAdBottom") banner = true;
                if (m == "hideBanner") banner = false;
            }
            if (r.ev == "replace") {
                EXPECT_FALSE(rectangle) << "rectangle advert still up at the replacement by " << r.str("class") << " at " << r.t;
                EXPECT_TRUE(banner) << "banner still hidden at the replacement by " << r.str("class") << " at " << r.t;
            }
        }
        EXPECT_FALSE(s().host().rectangleShown());
        EXPECT_TRUE(s().host().bannerShown());
        return rectangles;
    }

    double loaded_ = 0;
};

// ---- Nothing beneath an open popup takes input ------------------------------------------------

TEST_F(PopupCoverTest, FailedSpotPopupTakesEveryTouchOnTheScreen) {
    spot_the_difference* g = openSpot(2, 6);
    s().advance(loaded_ + 95 + 1.5 + 2.1 - s().time());  // failed, popup in, input back on
    setting_panel* panel = setting_spot;
    ASSERT_EQ(panel->popup->getPosition(), Vec2(384, 512));
    ASSERT_EQ(panel->popup->displayedFile(), "Screen_popup_Failed.png");
    const bool wasOpen = panel->isOpen;

    // The hint button and the settings button lie in the strips the squeezed shade leaves.
    const Beneath b = tapTheGrid(g, panel, {panel->replayBtn, panel->popupMenuBtn}, {{72, 983}, {700, 959}});
    EXPECT_GT(b.taps, 500);
    EXPECT_TRUE(b.points.empty()) << b.points.size() << " taps reached beneath, at " << describe(b.points);
    EXPECT_EQ(hostCalls("RewardVideoAD"), 0u);
    EXPECT_EQ(g->hintsLeft, 1);
    EXPECT_EQ(panel->isOpen, wasOpen);

    // Its own buttons still answer.
    const Vec2 replay = centreOf(panel->replayBtn);
    s().tap(replay.x, replay.y);
    EXPECT_EQ(s().log().count("replace", "class", "spot_the_difference"), 2u);
}

TEST_F(PopupCoverTest, WonSpotPopupTakesEveryTouchOnTheScreen) {
    spot_the_difference* g = openSpot(3, 9);
    s().advance(4.1);  // input on
    for (auto* lower : g->lowerObjects) {
        const Vec2 c = centreOf(lower);
        s().tap(c.x, c.y);
    }
    ASSERT_EQ(g->foundCount, 6);
    s().advance(8.0);  // the popup in, its stars and their sounds over
    setting_panel* panel = setting_spot;
    ASSERT_EQ(panel->popup->getPosition(), Vec2(384, 512));

    const Beneath b = tapTheGrid(g, panel, {panel->nextBtn, panel->popupMenuBtn}, {{72, 983}, {700, 959}});
    EXPECT_TRUE(b.points.empty()) << b.points.size() << " taps reached beneath, at " << describe(b.points);
    EXPECT_EQ(hostCalls("RewardVideoAD"), 0u);
}

TEST_F(PopupCoverTest, ExitPopupOverTheCompletionPopupTakesTouchesUntilNoGivesThemBack) {
    spot_the_difference* g = openSpot(2, 6);
    s().advance(loaded_ + 95 + 1.5 + 2.1 - s().time());
    setting_panel* panel = setting_spot;
    s().backKey();
    s().advance(0.5);
    ASSERT_TRUE(isExitPopupVisible);

    const Beneath b = tapTheGrid(g, panel, {panel->exitYes, panel->exitNo, panel->exitMore});
    EXPECT_TRUE(b.points.empty()) << b.points.size() << " taps reached beneath, at " << describe(b.points);
    EXPECT_EQ(s().log().count("replace", "class", "spot_the_difference"), 1u) << "the replay button lies under it";

    s().tap(centreOf(panel->exitNo).x, centreOf(panel->exitNo).y);
    EXPECT_FALSE(isExitPopupVisible);
    s().advance(0.3);
    // The completion popup is still up, and takes the touches again.
    const std::size_t before = answers();
    s().tap(72, 983);
    EXPECT_EQ(answers(), before);
    const Vec2 replay = centreOf(panel->replayBtn);
    s().tap(replay.x, replay.y);
    EXPECT_EQ(s().log().count("replace", "class", "spot_the_difference"), 2u);
}

TEST_F(PopupCoverTest, CardNameFieldSleepsUnderTheExitPopup) {
    card_view* c = openCard();
    ASSERT_NE(c, nullptr);
    s().tap(centreOf(c->name_field).x, centreOf(c->name_field).y);
    auto& input = zel::ui::TextInput::instance();
    ASSERT_EQ(input.focused(), c->name_field);
    input.insertText("Ann");
    ASSERT_EQ(c->name_field->getString(), "Ann");
    const Vec2 field = centreOf(c->name_field);  // the name's box, no longer the placeholder's

    openExitPopupByTouch();
    if (HasFatalFailure()) return;
    setting_panel* panel = c->panel;
    const std::size_t sparkles = sounds("tool_particle.mp3");

    // Typing goes nowhere, and the field itself takes no tap.
    EXPECT_TRUE(input.insertText("xyz"));
    EXPECT_TRUE(input.deleteBackward());
    EXPECT_EQ(c->name_field->getString(), "Ann");
    const Beneath b = tapTheGrid(c, panel, {panel->exitYes, panel->exitNo, panel->exitMore}, {field});
    EXPECT_TRUE(b.points.empty()) << b.points.size() << " taps reached beneath, at " << describe(b.points);
    EXPECT_EQ(c->name_field->getString(), "Ann");

    // The keyboard closing lets the field go without completing the level again.
    EXPECT_TRUE(input.closeIme());
    EXPECT_EQ(input.focused(), nullptr);
    s().advance(1.0);
    EXPECT_EQ(sounds("tool_particle.mp3"), sparkles);
    EXPECT_EQ(panel->menuBtn->getActionByTag(7001), nullptr) << "the panel was not called again";
    EXPECT_TRUE(isExitPopupVisible);

    // No closes the popup, and the name can be typed on.
    s().tap(centreOf(panel->exitNo).x, centreOf(panel->exitNo).y);
    s().advance(0.3);
    s().tap(field.x, field.y);
    ASSERT_EQ(input.focused(), c->name_field);
    input.insertText("a");
    EXPECT_EQ(c->name_field->getString(), "Anna");
}

// ---- Leaving with the exit popup open ---------------------------------------------------------

TEST_F(PopupCoverTest, CardBackKeyWithTheExitPopupOpenPutsTheBannerBackFirst) {
    card_view* c = openCard();
    ASSERT_NE(c, nullptr);
    openExitPopupByTouch();
    if (HasFatalFailure()) return;
    s().backKey();
    EXPECT_FALSE(isExitPopupVisible);
    ASSERT_EQ(s().log().count("replace", "class", "loading_add"), 1u);
    ASSERT_TRUE(runUntilShown("Level_Screen", 8));
    EXPECT_EQ(expectAdvertsBackAtEveryReplace(), 1);
    EXPECT_FALSE(isExitPopupVisible);
    // Put back once: the rectangle hidden and the banner shown, and nothing doubled.
    EXPECT_EQ(hostCalls("rectangleBannerHide"), 2u) << "at launch and when the card was left";
}

TEST_F(PopupCoverTest, SupermarketMiniGameButtonThenBackKeyLeavesWithoutOpeningThePopup) {
    auto* market = openStoryLevel<Sorting_SuperMarket>(1);
    ASSERT_NE(market, nullptr);
    s().advance(2.1);
    const std::size_t rectangles = hostCalls("showRectangleBanner");
    ASSERT_TRUE(s().tapNode("Minigame.png"));
    s().advance(0.1);
    s().backKey();
    ASSERT_TRUE(runUntilShown("Minigame_Selection", 3));
    EXPECT_FALSE(isExitPopupVisible);
    EXPECT_EQ(hostCalls("showRectangleBanner"), rectangles) << "the popup never opened";
    expectAdvertsBackAtEveryReplace();
}

TEST_F(PopupCoverTest, SupermarketYesPutsTheBannerBackOnce) {
    auto* market = openStoryLevel<Sorting_SuperMarket>(1);
    ASSERT_NE(market, nullptr);
    s().advance(2.1);
    s().backKey();
    s().advance(0.5);
    ASSERT_TRUE(isExitPopupVisible);
    ASSERT_TRUE(s().tapNode("UP_ExitYes.png"));
    ASSERT_TRUE(runUntilShown("Level_Screen", 8));
    EXPECT_EQ(expectAdvertsBackAtEveryReplace(), 1);
    EXPECT_EQ(hostCalls("rectangleBannerHide"), 2u) << "at launch and by yes, not again by the guard";
    EXPECT_FALSE(isExitPopupVisible) << "the popup went with its screen";
}

TEST_F(PopupCoverTest, SpotPopupButtonDuringTheMenuPulseNeverOpensTheExitPopup) {
    openSpot(2, 6);
    s().advance(loaded_ + 95 + 1.5 + 2.1 - s().time());
    setting_panel* panel = setting_spot;
    const std::size_t rectangles = hostCalls("showRectangleBanner");
    s().backKey();  // the menu button's 0.2 s pulse, then the popup
    const Vec2 menu = centreOf(panel->popupMenuBtn);
    s().tap(menu.x, menu.y);
    ASSERT_EQ(s().log().count("replace", "class", "Minigame_Selection"), 1u);
    ASSERT_TRUE(runUntilShown("Minigame_Selection", 3));
    EXPECT_EQ(hostCalls("showRectangleBanner"), rectangles);
    EXPECT_FALSE(isExitPopupVisible);
    expectAdvertsBackAtEveryReplace();
}

TEST_F(PopupCoverTest, SpotYesFromTheExitPopupOverTheCompletionPopup) {
    openSpot(2, 6);
    s().advance(loaded_ + 95 + 1.5 + 2.1 - s().time());
    s().backKey();
    s().advance(0.5);
    ASSERT_TRUE(isExitPopupVisible);
    ASSERT_TRUE(s().tapNode("UP_ExitYes.png"));
    ASSERT_TRUE(runUntilShown("Minigame_Selection", 8));
    EXPECT_EQ(expectAdvertsBackAtEveryReplace(), 1);
}
