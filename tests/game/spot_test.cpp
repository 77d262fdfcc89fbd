// Spot the difference, played by touches: opening, finding and missing, hints free and rewarded,
// the pictures whose upper copy lacks its objects, the time bar, the ends of a picture, and a
// whole run of the fifteen pictures.
#include "harness.h"

#include "app/Hand_Indication.h"
#include "app/bridge.h"
#include "app/globals.h"
#include "app/host.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/ui/progress.h"
#include "menus/setting_panel.h"
#include "minigames/spot/spot_the_difference.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using testing_support::GameTest;
namespace points = testing_support::points;
using zel::Vec2;

namespace {

const char* const kPraise[] = {"amzing.mp3",  "Excellent.mp3", "GOOD_JOB.mp3", "owsome.mp3",
                               "perfect.mp3", "Vary_Good.mp3", "Well_Done.mp3"};
const char* const kWrong[] = {"No.mp3", "ohono.mp3", "wrong_ans123.mp3", "girl-oops-try-again.mp3"};

constexpr Vec2 kHintButton{72, 983};
constexpr double kFrame = 1.0 / 60;

std::string lowerFile(int p, int i) { return "spot_level_obj_down_" + std::to_string(p) + "_" + std::to_string(i) + ".png"; }
std::string upperFile(int p, int i) { return "spot_level_obj_up_" + std::to_string(p) + "_" + std::to_string(i) + ".png"; }

} // namespace

class SpotTest : public GameTest {
protected:
    // Opens level `level` the way the menu and the popups do; `picture` (if not 0) is the picture
    // that level shows. Level 1 draws its own order.
    spot_the_difference* open(int level, int picture = 0) {
        boot();
        WichMinigame = 3;
        which_level_start = level;
        if (picture) Puzzle_Sequence[level] = picture;
        // Made inside a frame, as the menu's and the popups' callbacks make it.
        s().scene()->scheduleOnce(
            [](float) { game::replaceWithScreen("spot_the_difference", zel::Transition::fade(1.0f)); }, 0, "open");
        s().frames(1);
        auto made = s().log().find("replace", "class", "spot_the_difference");
        EXPECT_EQ(made.size(), 1u);
        if (!made.empty()) loaded_ = made.back()->t;
        s().advance(1.1);
        EXPECT_EQ(s().sceneClass(), "spot_the_difference");
        return spot();
    }
    spot_the_difference* spot() { return dynamic_cast<spot_the_difference*>(s().scene()->getChildren().front()); }
    setting_panel* panel() { return setting_spot; }
    bool inputOn() { return zel::Director::getInstance()->getEventDispatcher()->isEnabled(); }
    int picture() { return Puzzle_Sequence[which_level_start]; }

    zel::Sprite* upper(int i) { return spot()->upperObjects[static_cast<std::size_t>(i - 1)]; }
    zel::Sprite* lower(int i) { return spot()->lowerObjects[static_cast<std::size_t>(i - 1)]; }
    void tapAt(Vec2 p) { s().tap(p.x, p.y); }
    void tapCentre(const zel::Node* n) {
        zel::Rect box = game::Session::screenBox(n);
        s().tap(box.getMidX(), box.getMidY());
    }
    // Advances to `seconds` after the screen was made.
    void until(double seconds) { s().advance(loaded_ + seconds - s().time()); }

    std::size_t soundsOf(const char* const* files, std::size_t n) {
        std::size_t total = 0;
        for (std::size_t k = 0; k < n; ++k) total += sounds(files[k]);
        return total;
    }
    std::size_t praise() { return soundsOf(kPraise, std::size(kPraise)); }
    std::size_t disappointment() { return soundsOf(kWrong, std::size(kWrong)); }

    std::vector<zel::ProgressTimer*> rings() {
        std::vector<zel::ProgressTimer*> out;
        for (zel::Node* n : spot()->getChildren())
            if (auto* r = dynamic_cast<zel::ProgressTimer*>(n); r && r->getType() == zel::ProgressTimer::Type::RADIAL)
                out.push_back(r);
        return out;
    }
    int hintRestarts() { return spot()->hintRings[0]->restartCount(); }
    // Where the hint rings were last put: the upper and lower position of one difference.
    bool hintMarks(int i) {
        return spot()->hintRings[0]->getPosition() == upper(i)->getPosition() &&
               spot()->hintRings[1]->getPosition() == lower(i)->getPosition();
    }
    bool popupShown() { return panel()->popup->getPosition() == Vec2(384, 512); }

    double loaded_ = 0;
};

// ---- Opening ----------------------------------------------------------------------------------

TEST_F(SpotTest, TheMenuOpensPictureOneOfAShuffledOrder) {
    boot();
    walkToTheMinigames();
    for (int k = 0; k < 2; ++k) {
        tap(points::minigameNext);
        s().advance(0.7);
    }
    tap(points::minigamePicture);
    s().advance(2.0);
    ASSERT_EQ(s().sceneClass(), "spot_the_difference");
    auto made = s().log().find("replace", "class", "spot_the_difference");
    ASSERT_EQ(made.size(), 1u);
    loaded_ = made[0]->t;

    // The order: rand seeded with the time (fixed by the session), each position swapped with one
    // at or after it.
    std::srand(zel::random::timeSeed());
    std::vector<int> expected;
    for (int v = 1; v <= 15; ++v) expected.push_back(v);
    for (int k = 0; k < 14; ++k)
        if (int r = std::rand() % (15 - k)) std::swap(expected[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k + r)]);
    std::vector<int> order(Puzzle_Sequence + 1, Puzzle_Sequence + 16);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 15u);
    EXPECT_EQ(s().log().count("log", "text", "Puzzle_Sequence[1] = " + std::to_string(order[0])), 1u);
    EXPECT_EQ(s().log().count("log", "text", "Puzzle_Sequence[15] = " + std::to_string(order[14])), 1u);

    spot_the_difference* g = spot();
    const int p = order[0];
    EXPECT_EQ(which_level_start, 1);
    EXPECT_EQ(how_open, 2);
    EXPECT_EQ(g->upperPicture->displayedFile(), "spot_use_bgUP_" + std::to_string(p) + ".png");
    EXPECT_EQ(g->lowerPicture->displayedFile(), g->upperPicture->displayedFile());
    EXPECT_EQ(g->levelLabel->getString(), "Level : 1");
    EXPECT_EQ(g->foundLabel->getString(), "0  6");
    EXPECT_EQ(g->hintLabel->getString(), "1");
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(upper(i)->getTag(), i);
        EXPECT_EQ(lower(i)->getTag(), i);
        EXPECT_EQ(upper(i)->getPosition(), lower(i)->getPosition() + Vec2(0, 428));
        EXPECT_EQ(lower(i)->displayedFile(), lowerFile(p, i));
        // Both copies sit inside their picture areas, where a tap is looked at.
        EXPECT_TRUE(g->pictureAreas[0]->getBoundingBox().containsPoint(upper(i)->getPosition())) << i;
        EXPECT_TRUE(g->pictureAreas[1]->getBoundingBox().containsPoint(lower(i)->getPosition())) << i;
    }

    // Its own panel and hand, the shortcut parked; the layer listens for rewards.
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->getParent(), g);
    EXPECT_EQ(panel()->getLocalZOrder(), 1010);
    EXPECT_EQ(panel()->minigameBtn->getPosition(), game::kParkingPosition);
    ASSERT_NE(Hand_spot, nullptr);
    EXPECT_EQ(Hand_spot->getLocalZOrder(), 1000);
    EXPECT_EQ(Quorvane::rewardListener(), static_cast<QuorvaneRewardListener*>(g));
    EXPECT_EQ(g->topPanel->getPosition(), Vec2(384, 977));

    // The opening hint, free and with its own chime.
    EXPECT_EQ(sounds("spot_view.mp3"), 1u);
    EXPECT_EQ(hintRestarts(), 1);
    EXPECT_TRUE(hintMarks(1));
    EXPECT_EQ(sounds("progress_bar.mp3"), 0u);
    EXPECT_EQ(g->hintsLeft, 1);
}

// ---- Finding and missing ----------------------------------------------------------------------

TEST_F(SpotTest, ADifferenceTappedOnEitherCopyIsCircledOnBoth) {
    for (bool onLower : {true, false}) {
        SCOPED_TRACE(onLower ? "lower copy" : "upper copy");
        spot_the_difference* g = open(2, 3);
        const std::size_t taps = sounds("tap button.mp3");
        tapCentre(onLower ? lower(3) : upper(3));
        EXPECT_EQ(upper(3)->getTag(), spot_the_difference::kFoundTag);
        EXPECT_EQ(lower(3)->getTag(), spot_the_difference::kFoundTag);
        EXPECT_EQ(g->foundCount, 1);
        EXPECT_EQ(g->foundLabel->getString(), "1    6");
        EXPECT_EQ(sounds("tap button.mp3") - taps, 1u);
        EXPECT_EQ(sounds("RightTap.mp3"), 1u);
        EXPECT_EQ(praise(), 1u);
        EXPECT_EQ(sounds("Wrong 1.mp3"), 0u);
        EXPECT_EQ(g->clickParticles[0]->getPosition(), upper(3)->getPosition());
        EXPECT_EQ(g->clickParticles[1]->getPosition(), lower(3)->getPosition());
        EXPECT_TRUE(g->clickParticles[0]->isActive());

        auto drawn = rings();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0]->getPosition(), upper(3)->getPosition());
        EXPECT_EQ(drawn[1]->getPosition(), lower(3)->getPosition());
        EXPECT_EQ(drawn[0]->getLocalZOrder(), 5);
        // A tap returns one frame after the press that started everything.
        s().advance(0.2 - kFrame);
        EXPECT_FLOAT_EQ(drawn[1]->getPercentage(), 0);
        s().advance(1.0);
        EXPECT_FLOAT_EQ(drawn[0]->getPercentage(), 100);
        EXPECT_FLOAT_EQ(drawn[1]->getPercentage(), 100);
        for (int i : {1, 2, 4, 5, 6}) EXPECT_EQ(lower(i)->getTag(), i);
    }
}

TEST_F(SpotTest, AFoundDifferenceOrAnEmptySpotIsAMissWithOneCrossAtATime) {
    spot_the_difference* g = open(2, 8);
    tapCentre(lower(2));
    ASSERT_EQ(g->foundCount, 1);
    s().advance(2.0);

    // Found already: in the picture area it is a miss like any other spot.
    const Vec2 found = game::Session::screenBox(lower(2)).origin + Vec2(28, 28);
    tapAt(found);
    EXPECT_EQ(g->foundCount, 1);
    EXPECT_EQ(sounds("RightTap.mp3"), 1u);
    EXPECT_EQ(sounds("Wrong 1.mp3"), 1u);
    EXPECT_EQ(disappointment(), 1u);
    EXPECT_EQ(g->wrongMark->getPosition(), found);
    EXPECT_EQ(g->wrongMark->getNumberOfRunningActions(), 1);
    s().advance(0.1 - kFrame);
    EXPECT_FLOAT_EQ(g->wrongMark->getScaleX(), 1);
    s().advance(0.2);
    EXPECT_FLOAT_EQ(g->wrongMark->getScaleX(), 1);
    s().advance(0.4);
    EXPECT_FLOAT_EQ(g->wrongMark->getScaleX(), 0);

    // Within 2.7 s of the first: no new cross, no sound.
    tapAt({100, 800});
    s().advance(1.9);
    tapAt({300, 250});
    EXPECT_EQ(g->wrongMark->getPosition(), found);
    EXPECT_EQ(sounds("Wrong 1.mp3"), 1u);
    EXPECT_EQ(disappointment(), 1u);

    s().advance(0.1);  // 2.7 s have passed
    tapAt({300, 250});
    EXPECT_EQ(g->wrongMark->getPosition(), Vec2(300, 250));
    EXPECT_EQ(sounds("Wrong 1.mp3"), 2u);
    EXPECT_EQ(disappointment(), 2u);

    // Outside both pictures (the bar between them, the top bar) nothing answers.
    s().advance(3.0);
    tapAt({384, 512});
    tapAt({300, 1000});
    EXPECT_EQ(sounds("Wrong 1.mp3"), 2u);
    EXPECT_EQ(g->foundCount, 1);
}

TEST_F(SpotTest, InPicturesElevenAndFourteenTheUpperObjectsAppearWhenFound) {
    for (int p : {11, 14}) {
        SCOPED_TRACE(p);
        spot_the_difference* g = open(3, p);
        for (int i = 1; i <= 6; ++i) {
            EXPECT_FALSE(upper(i)->isVisible());
            EXPECT_TRUE(lower(i)->isVisible());
            EXPECT_EQ(upper(i)->displayedFile(), lowerFile(p, i));
        }
        // Tapped where it is missing: it still counts.
        tapCentre(upper(2));
        EXPECT_EQ(g->foundCount, 1);
        EXPECT_EQ(rings().size(), 2u);
        s().advance(1.0 - 2 * kFrame);
        EXPECT_FALSE(upper(2)->isVisible());
        s().advance(kFrame);
        EXPECT_TRUE(upper(2)->isVisible());
        EXPECT_FALSE(upper(3)->isVisible());
    }
    // The other pictures show their own upper images from the start.
    open(3, 10);
    EXPECT_TRUE(upper(1)->isVisible());
    EXPECT_EQ(upper(1)->displayedFile(), upperFile(10, 1));
}

// ---- Hints ------------------------------------------------------------------------------------

TEST_F(SpotTest, OneFreeHintThenHintsEarnedByRewardedVideos) {
    spot_the_difference* g = open(2, 5);
    s().advance(0.5);  // past the opening hint
    const int opening = hintRestarts();

    tapCentre(lower(1));
    tapAt(kHintButton);
    EXPECT_EQ(g->hintsLeft, 0);
    EXPECT_EQ(g->hintLabel->getString(), "0");
    EXPECT_EQ(hintRestarts(), opening + 1);
    EXPECT_TRUE(hintMarks(2));  // the first still to be found
    EXPECT_EQ(sounds("progress_bar.mp3"), 1u);
    EXPECT_EQ(hostCalls("RewardVideoAD"), 0u);
    EXPECT_FALSE(inputOn());
    s().advance(0.6);
    EXPECT_TRUE(inputOn());

    // No hints left: the host is asked for a video; a video not watched to the end earns nothing.
    s().host().setRewardDelay(std::chrono::milliseconds(0));
    s().host().setRewardWillFail(true);
    tapAt(kHintButton);
    EXPECT_EQ(hostCalls("RewardVideoAD"), 1u);
    s().host().joinRewardThreads();
    s().advance(1.0);
    EXPECT_EQ(g->hintsLeft, 0);
    EXPECT_EQ(g->hintLabel->getString(), "0");
    EXPECT_EQ(hintRestarts(), opening + 1);
    EXPECT_EQ(sounds("progress_bar.mp3"), 1u);

    tapCentre(upper(2));
    ASSERT_EQ(g->foundCount, 2);
    s().host().setRewardWillFail(false);
    s().host().deliverReward();
    s().host().joinRewardThreads();
    s().frames(1);
    EXPECT_EQ(hintRestarts(), opening + 2);
    EXPECT_TRUE(hintMarks(3));
    EXPECT_EQ(sounds("progress_bar.mp3"), 2u);
    EXPECT_EQ(g->hintsLeft, 0);
    EXPECT_EQ(g->hintLabel->getString(), "0");
    s().frames(2);
    EXPECT_EQ(video_complete.load(), 0);

    // With all six found a reward has nothing left to show.
    for (int i = 3; i <= 6; ++i) tapCentre(lower(i));
    ASSERT_EQ(g->foundCount, 6);
    const int restarts = hintRestarts();
    const std::size_t shimmers = sounds("progress_bar.mp3");
    s().host().deliverReward();
    s().host().joinRewardThreads();
    s().frames(3);
    EXPECT_EQ(hintRestarts(), restarts);
    EXPECT_EQ(sounds("progress_bar.mp3"), shimmers);
    EXPECT_EQ(video_complete.load(), 0);
}

TEST_F(SpotTest, OneWatchedVideoIsOneHintHoweverTheHostReportsIt) {
    using Reports = game::SimulatedHost::RewardReports;
    const struct {
        const char* name;
        Reports reports;
        bool lateVideoCall;  // the activity's report half a second after the video's own
    } cases[] = {
        {"both reports, as the host sends them", Reports::Both, false},
        {"the video call alone", Reports::VideoCallOnly, false},
        {"the listener alone", Reports::ListenerOnly, false},
        {"the listener, then the video call frames later", Reports::ListenerOnly, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(2, 6);
        s().host().setRewardReports(c.reports);
        until(4.1);
        tapAt(kHintButton);  // the free one
        s().advance(0.7);
        const int restarts = hintRestarts();
        const std::size_t shimmers = sounds("progress_bar.mp3");

        tapAt(kHintButton);
        ASSERT_EQ(hostCalls("RewardVideoAD"), 1u);
        s().advance(1.5);  // the video reports a second after it was asked for
        if (c.lateVideoCall) std::thread(VideoSuccessCall).join();
        s().advance(1.0);
        EXPECT_EQ(hintRestarts(), restarts + 1);
        EXPECT_EQ(sounds("progress_bar.mp3"), shimmers + 1);
        EXPECT_EQ(video_complete.load(), 0);
    }
}

TEST_F(SpotTest, ARewardedVideoPaysOnTheFrameItWasToldTo) {
    const struct {
        std::optional<int> frames;  // unset: the session's default
        double seconds;
    } cases[] = {{std::nullopt, 1.0}, {30, 0.5}, {1, 1.0 / 60}, {0, 0}, {150, 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        open(2, 6);
        if (c.frames) s().host().setRewardAfterFrames(*c.frames);
        until(4.1);
        tapAt(kHintButton);  // the free one
        s().advance(0.7);
        const std::size_t shimmers = sounds("progress_bar.mp3");
        tapAt(kHintButton);
        s().advance(c.seconds + 0.5);
        const auto asked = s().log().find("host", "method", "RewardVideoAD");
        const auto shown = s().log().find("sound", "file", "progress_bar.mp3");
        ASSERT_EQ(asked.size(), 1u);
        ASSERT_EQ(shown.size(), shimmers + 1);
        EXPECT_NEAR(shown.back()->t - asked.front()->t, c.seconds, 1e-9);
    }
}

TEST_F(SpotTest, AVideoWatchedEarlyPaysOnceAndNotAgainOnItsFrame) {
    open(2, 6);
    until(4.1);
    tapAt(kHintButton);
    s().advance(0.7);
    const std::size_t shimmers = sounds("progress_bar.mp3");
    tapAt(kHintButton);
    s().advance(0.2);
    s().host().deliverReward();  // a script's `host reward`: the video asked for is watched now
    s().host().joinRewardThreads();
    s().frames(2);
    EXPECT_EQ(sounds("progress_bar.mp3"), shimmers + 1);
    s().advance(2.0);  // past the frame it would have paid on
    EXPECT_EQ(sounds("progress_bar.mp3"), shimmers + 1);
}

TEST_F(SpotTest, TheNextPictureStillHearsRewards) {
    open(2, 6);
    for (int i = 1; i <= 6; ++i) tapCentre(lower(i));
    s().advance(1.6);
    ASSERT_TRUE(popupShown());
    ASSERT_TRUE(s().tapNode("Setting_Next.png"));
    s().advance(2.0);
    ASSERT_EQ(s().sceneClass(), "spot_the_difference");
    EXPECT_EQ(which_level_start, 3);
    // The old screen went after the new one had registered, and left it in place.
    EXPECT_EQ(Quorvane::rewardListener(), static_cast<QuorvaneRewardListener*>(spot()));

    s().advance(1.0);
    const int before = hintRestarts();
    std::thread host([] { QuorvaneOnUserEarnedReward(); });  // the rewarded-ad callback alone
    host.join();
    s().frames(2);
    EXPECT_EQ(hintRestarts(), before + 1);
}

// ---- Time bar and the ends of a picture -------------------------------------------------------

TEST_F(SpotTest, ThePictureFailsNinetyFiveSecondsAfterLoading) {
    spot_the_difference* g = open(4, 9);
    for (int i = 1; i <= 5; ++i) tapCentre(lower(i));
    EXPECT_FLOAT_EQ(g->timeBar->getPercentage(), 5);
    until(3.0);
    EXPECT_FLOAT_EQ(g->timeBar->getPercentage(), 6);
    EXPECT_FLOAT_EQ(g->timeMarker->getPositionX(), 184 + 2.9f);

    until(95.0 - kFrame);
    EXPECT_TRUE(inputOn());
    EXPECT_NEAR(g->timeBar->getPercentage(), 98, 0.05);  // its last second ends with the next frame
    EXPECT_EQ(sounds("close_popup.mp3"), 0u);
    s().frames(1);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(panel()->popup->displayedFile(), "Screen_popup_Failed.png");
    EXPECT_EQ(panel()->replayBtn->getPosition(), Vec2(60, -50));
    EXPECT_EQ(panel()->popupMenuBtn->getPosition(), Vec2(-55, -50));
    EXPECT_EQ(panel()->nextBtn->getPosition(), game::kParkingPosition);
    s().advance(1.5);
    EXPECT_TRUE(popupShown());
    EXPECT_FALSE(inputOn());
    s().advance(0.5);
    EXPECT_TRUE(inputOn());
    s().advance(10.0);
    EXPECT_FLOAT_EQ(g->timeBar->getPercentage(), 98);

    // Replay: the same level and picture again, from the start.
    ASSERT_TRUE(s().tapNode("Setting_replay.png"));
    s().advance(2.0);
    ASSERT_EQ(s().sceneClass(), "spot_the_difference");
    EXPECT_EQ(which_level_start, 4);
    EXPECT_EQ(spot()->upperPicture->displayedFile(), "spot_use_bgUP_9.png");
    EXPECT_EQ(spot()->foundCount, 0);
    EXPECT_EQ(spot()->hintsLeft, 1);
}

TEST_F(SpotTest, TheSixthInTimeStopsTheBarAndWins) {
    spot_the_difference* g = open(4, 12);
    until(40.0);
    for (int i = 1; i <= 6; ++i) tapCentre(lower(i));
    EXPECT_EQ(g->foundLabel->getString(), "6    6");
    ASSERT_NE(Hand_spot->stars, nullptr);
    EXPECT_EQ(Hand_spot->stars->getPosition(), Vec2(384, 512));
    s().advance(0.5);
    EXPECT_TRUE(Hand_spot->stars->isActive());
    s().advance(1.1);
    EXPECT_TRUE(popupShown());
    EXPECT_EQ(panel()->popup->displayedFile(), "Screen_popup_Complete.png");
    EXPECT_EQ(panel()->nextBtn->getPosition(), Vec2(60, -50));
    EXPECT_EQ(panel()->replayBtn->getPosition(), game::kParkingPosition);

    const float bar = g->timeBar->getPercentage();
    until(200.0);
    EXPECT_FLOAT_EQ(g->timeBar->getPercentage(), bar);
    EXPECT_EQ(panel()->popup->displayedFile(), "Screen_popup_Complete.png");
    EXPECT_TRUE(inputOn());
}

TEST_F(SpotTest, TheLastPictureOpensThePanelMenuInsteadOfAPopup) {
    spot_the_difference* g = open(15, 7);
    for (int i = 1; i <= 6; ++i) tapCentre(lower(i));
    ASSERT_EQ(g->foundCount, 6);
    s().advance(3.0);
    EXPECT_EQ(panel()->popup->getPosition(), game::kParkingPosition);
    EXPECT_EQ(sounds("close_popup.mp3"), 0u);
    EXPECT_EQ(Hand_spot->stars, nullptr);
    EXPECT_TRUE(panel()->isOpen);
    EXPECT_GT(panel()->menuBtn->getNumberOfRunningActions(), 0);

    // The child leaves through the pulsing menu button.
    ASSERT_TRUE(s().tapNode("Btn_Menu.png"));
    s().advance(0.5);
    EXPECT_TRUE(isExitPopupVisible);
}

TEST_F(SpotTest, TheBackKeyBelongsToThePanel) {
    open(2, 1);
    s().advance(1.0);  // key handling starts 2 s after the screen was made
    s().backKey();
    s().advance(0.5);
    EXPECT_TRUE(isExitPopupVisible);
    EXPECT_EQ(s().sceneClass(), "spot_the_difference");
}

// ---- A whole run ------------------------------------------------------------------------------

TEST_F(SpotTest, AllFifteenPicturesByTouchesThroughNextToTheEnd) {
    boot();
    walkToTheMinigames();
    for (int k = 0; k < 2; ++k) {
        tap(points::minigameNext);
        s().advance(0.7);
    }
    tap(points::minigamePicture);
    s().advance(2.0);

    std::set<int> seen;
    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(s().sceneClass(), "spot_the_difference");
        const auto tree = s().tree();
        // Which picture is shown, read from the copies' image.
        int p = 0;
        for (const auto& n : tree)
            if (n.str("file").rfind("spot_use_bgUP_", 0) == 0) p = std::stoi(n.str("file").substr(14));
        ASSERT_GE(p, 1);
        seen.insert(p);
        for (int i = 1; i <= 6; ++i) {
            // The lower copy is drawn after the upper one: the last node showing its image.
            const zel::LogRecord* target = nullptr;
            for (const auto& n : tree)
                if (n.str("file") == lowerFile(p, i) && n.flag("shown")) target = &n;
            ASSERT_NE(target, nullptr) << i;
            const auto* box = std::get_if<std::vector<double>>(target->get("box"));
            ASSERT_NE(box, nullptr);
            s().tap(static_cast<float>((*box)[0] + (*box)[2] / 2), static_cast<float>((*box)[1] + (*box)[3] / 2));
            s().advance(0.3);
        }
        EXPECT_EQ(spot()->foundCount, 6);
        EXPECT_EQ(spot()->levelLabel->getString(), "Level : " + std::to_string(level));
        s().advance(1.5);
        if (level < 15) {
            ASSERT_TRUE(s().tapNode("Setting_Next.png"));
            s().advance(2.0);
        }
    }
    EXPECT_EQ(seen.size(), 15u);
    EXPECT_TRUE(panel()->isOpen);
    EXPECT_EQ(panel()->popup->getPosition(), game::kParkingPosition);
    ASSERT_TRUE(s().tapNode("Btn_Menu.png"));
    s().advance(0.5);
    EXPECT_TRUE(isExitPopupVisible);
}
