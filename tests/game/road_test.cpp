// The typical road through the story screens, as far as it goes without an activity in the build.
#include "harness.h"

#include "engine/director.h"

#include <functional>
#include <string>

using testing_support::GameTest;
namespace points = testing_support::points;

class RoadTest : public GameTest {
protected:
    const zel::LogRecord* first(const std::string& ev, const std::string& key, const std::string& value) {
        auto found = s().log().find(ev, key, value);
        return found.empty() ? nullptr : found.front();
    }
    // Title screen → play → the introduction, skipped after its first second → ad loading → map.
    void reachTheMapQuickly() {
        boot();
        walkToTheMap(0.1);  // the map's input comes on with the end of its transition
    }
    void flipRight() {
        tap(points::mapNext);
        s().advance(1.0);
    }
};

TEST_F(RoadTest, TitleThroughTheIntroductionAndTheAdToTheLevelMap) {
    boot();
    s().advance(1.5);
    tap(points::titlePlay);
    ASSERT_TRUE(runUntilShown("Level_Screen", 25));

    const auto* toVideo = first("replace", "class", "Video_View");
    const auto* playing = first("video", "event", "PLAYING");
    const auto* completed = first("video", "event", "COMPLETED");
    const auto* toLoading = first("replace", "class", "loading_add");
    const auto* ad = first("host", "method", "interstitialAd");
    const auto* toMap = first("replace", "class", "Level_Screen");
    ASSERT_TRUE(toVideo && playing && completed && toLoading && ad && toMap);

    // The play button's 0.4 s press pulse, then the video.
    EXPECT_NEAR(toVideo->t, 1.5 + 1.0 / 60 + 0.4, 1e-6);
    EXPECT_EQ(playing->str("file"), "Zelvora_celebration_intro.mp4");
    EXPECT_EQ(completed->str("file"), "Zelvora_celebration_intro.mp4");
    EXPECT_NEAR(completed->t - toVideo->t, 10.0, 1e-6);
    EXPECT_DOUBLE_EQ(toLoading->t, completed->t);
    EXPECT_NEAR(ad->t - toLoading->t, 2.0, 1e-6);
    EXPECT_NEAR(toMap->t - toLoading->t, 5.0, 1e-6);
    EXPECT_EQ(s().host().interstitialsShown(), 1);

    EXPECT_FALSE(isFromMain);
    EXPECT_EQ(WichMinigame, 0);
    EXPECT_EQ(isWhichLevel, 1);
    EXPECT_EQ(s().findNode("LS_Level_1.png")->getOpacity(), 255);
    EXPECT_EQ(s().findNode("LS_Level_2.png")->getOpacity(), 160);
    EXPECT_NEAR(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0.1f, 1e-6);
}

TEST_F(RoadTest, LaterPassesUnlockLevelByLevelAndLevelThreeStoresFourBeforeItsVideo) {
    // Each pass is a new process: the story screen after a video is an activity.
    reachTheMapQuickly();
    tap(points::mapPicture);
    EXPECT_TRUE(store().getBoolForKey("Level_2_open"));

    reachTheMapQuickly();
    EXPECT_EQ(s().findNode("LS_Level_2.png")->getOpacity(), 255);
    flipRight();
    tap(points::mapPicture);
    EXPECT_TRUE(store().getBoolForKey("Level_3_open"));
    EXPECT_FALSE(store().getBoolForKey("Level_4_open"));

    reachTheMapQuickly();
    flipRight();
    flipRight();
    s().log().clear();
    tap(points::mapPicture);
    EXPECT_EQ(isWhichLevel, 3);
    ASSERT_TRUE(runUntilShown("Video_View", 3));
    s().advance(1.0);
    const auto* unlocked = first("store", "key", "Level_4_open");
    const auto* playing = first("video", "event", "PLAYING");
    ASSERT_TRUE(unlocked && playing);
    EXPECT_EQ(playing->str("file"), "Makeover.mp4");
    EXPECT_LT(unlocked->t, playing->t);
    EXPECT_TRUE(store().getBoolForKey("Level_4_open"));
}
