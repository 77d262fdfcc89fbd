// The story video: which video plays, skipping, the music under it, and where the story goes next.
#include "harness.h"

#include <algorithm>
#include <cmath>

#include "app/screen.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "menus/Video_View.h"
#include "menus/story_levels.h"

#include <fstream>
#include <string>

using testing_support::GameTest;
using zel::ui::VideoPlayer;

namespace {
constexpr float kSkipX = 707, kSkipY = 979;
}

class StoryVideoTest : public GameTest {
protected:
    // Arrives at the story video (from the title screen, after its first second) with the
    // globals as the screen before it left them. Returns with the frame that created it run.
    Video_View* openVideo(bool fromMain, int level) {
        boot();
        s().advance(1.0);
        isFromMain = fromMain;
        isWhichLevel = level;
        game::replaceWithScreen("Video_View", zel::Transition::fade(1.0f));
        s().frames(1);
        created_ = s().time();
        return view();
    }
    Video_View* view() { return dynamic_cast<Video_View*>(s().scene()->getChildren().front()); }
    // Seconds since the video screen was created.
    double since() const { return s_time() - created_; }
    double s_time() const { return zel::Director::getInstance()->getTime(); }
    void advanceTo(double sinceCreation) { s().advance(sinceCreation - since()); }
    std::size_t videoEvents(const std::string& event) { return s().log().count("video", "event", event); }
    std::size_t replaces(const std::string& cls) { return s().log().count("replace", "class", cls); }

    // Where the story went after the video: the activity's screen when it is in this build,
    // otherwise the ad loading screen (and so the level map), with a debug line naming it.
    void expectMovedOnTo(const std::string& cls) {
        if (game::isScreenRegistered(cls)) {
            EXPECT_EQ(replaces(cls), 1u) << cls;
            return;
        }
        EXPECT_EQ(replaces("loading_add"), 1u) << "a child is never kept on the video";
        bool said = false;
        for (const auto* r : s().log().find("log")) said = said || r->str("text").find(cls) != std::string::npos;
        EXPECT_TRUE(said) << cls;
    }

    double created_ = 0;
};

TEST_F(StoryVideoTest, EachSituationPlaysItsVideo) {
    struct Row {
        bool fromMain;
        int level;
        const char* file;
    };
    const Row rows[] = {
        {true, 4, "Zelvora_celebration_intro.mp4"}, {false, 9, "happy_zelvora.mp4"}, {false, 12, "happy_zelvora.mp4"},
        {false, 1, "Shopping.mp4"},  {false, 2, "Greeting_Card.mp4"},       {false, 3, "Makeover.mp4"},
        {false, 4, "Makeover.mp4"},  {false, 5, "Makeover.mp4"},            {false, 6, "Rangoli.mp4"},
        {false, 7, "Firecrackers_view.mp4"}, {false, 8, "Gift.mp4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.fromMain) + " " + std::to_string(r.level));
        Video_View* v = openVideo(r.fromMain, r.level);
        EXPECT_EQ(v->player->getFileName(), r.file);
        EXPECT_TRUE(v->player->isPlaying());
        auto playing = s().log().find("video", "event", "PLAYING");
        ASSERT_EQ(playing.size(), 1u);
        EXPECT_EQ(playing[0]->str("file"), r.file);
    }
}

TEST_F(StoryVideoTest, LayoutOfTheFrameAndThePlayer) {
    Video_View* v = openVideo(true, 1);
    EXPECT_EQ(v->player->getPosition(), zel::Vec2(384, 460));
    EXPECT_EQ(v->player->getContentSize(), zel::Size(691, 922));
    EXPECT_TRUE(v->player->isFullScreenEnabled());
    EXPECT_FALSE(v->player->isFollowsParentSize());
    EXPECT_TRUE(v->frameLeft->isFlippedX());
    EXPECT_EQ(v->frameLeft->getAnchorPoint(), zel::Vec2(1, 0.5f));
    EXPECT_EQ(v->frameRight->getAnchorPoint(), zel::Vec2(0, 0.5f));
    EXPECT_EQ(v->caption->getString(), "Happy Zelvora");
    EXPECT_EQ(v->caption->getTextColor(), (zel::Color4B{248, 68, 117, 255}));
    EXPECT_FLOAT_EQ(v->skipBtn->getScaleX(), 0.85f);
}

TEST_F(StoryVideoTest, IntroductionRunsItsLengthThenTheAdLoadingScreenWithTheMusicBack) {
    openVideo(true, 1);
    EXPECT_FLOAT_EQ(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0);
    advanceTo(10.0 - 1.0 / 60);
    EXPECT_EQ(videoEvents("COMPLETED"), 0u);
    s().frames(1);
    EXPECT_EQ(videoEvents("COMPLETED"), 1u);
    EXPECT_EQ(videoEvents("STOPPED"), 1u);
    EXPECT_FALSE(isFromMain);
    EXPECT_EQ(replaces("loading_add"), 1u);
    EXPECT_FLOAT_EQ(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0.1f);
    s().advance(1.0);
    EXPECT_EQ(s().sceneClass(), "loading_add");
}

TEST_F(StoryVideoTest, SkipWorksFromOneSecondOnAndTheSkippedVideoNeverCompletes) {
    Video_View* v = openVideo(false, 6);
    advanceTo(0.5);
    s().tap(kSkipX, kSkipY);
    EXPECT_EQ(sounds("tap button.mp3"), 0u);
    EXPECT_TRUE(v->player->isPlaying());

    advanceTo(1.05);
    s().tap(kSkipX, kSkipY);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    EXPECT_TRUE(v->player->isPaused());
    EXPECT_FALSE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    s().advance(0.1);
    EXPECT_NEAR(v->skipBtn->getScaleX(), 0.75f, 0.01f);
    s().advance(0.1);
    EXPECT_EQ(videoEvents("STOPPED"), 1u);
    expectMovedOnTo("rangoli_color");
    s().advance(12);
    EXPECT_EQ(videoEvents("COMPLETED"), 0u);
}

TEST_F(StoryVideoTest, ASkipJustBeforeTheEndStillOnlySkips) {
    openVideo(false, 1);  // "Shopping.mp4", 8 s
    advanceTo(7.9);
    s().tap(kSkipX, kSkipY);
    s().advance(1.0);
    EXPECT_EQ(videoEvents("PAUSED"), 1u);
    EXPECT_EQ(videoEvents("COMPLETED"), 0u);
    EXPECT_EQ(videoEvents("STOPPED"), 1u);
    expectMovedOnTo("Sorting_SuperMarket");
}

TEST_F(StoryVideoTest, EveryLevelOpensItsOwnActivity) {
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE(level);
        openVideo(false, level);
        advanceTo(1.1);
        s().tap(kSkipX, kSkipY);
        s().advance(0.3);
        expectMovedOnTo(std::string(game::storyActivity(level)));
        EXPECT_EQ(isWhichLevel, level);
    }
}

TEST_F(StoryVideoTest, ALevelOutsideTheStoryLeadsBackToTheLevelMap) {
    for (int level : {0, -3}) {   // past the story (9 and above) is the closing video's case
        SCOPED_TRACE(level);
        openVideo(false, level);
        advanceTo(1.1);
        s().tap(kSkipX, kSkipY);
        s().advance(0.3);
        EXPECT_EQ(replaces("loading_add"), 1u);
        bool said = false;
        for (const auto* r : s().log().find("log")) said = said || r->str("text").find("has no activity") != std::string::npos;
        EXPECT_TRUE(said);
        ASSERT_TRUE(runUntilShown("Level_Screen", 8));
        EXPECT_GE(isWhichLevel, 1);
        EXPECT_LE(isWhichLevel, 8);
    }
}

TEST_F(StoryVideoTest, ClosingVideoLeadsToTheLevelMapAtTheGiftLevel) {
    // 9 is what the gift level's Done leaves; any level past the story plays the closing video
    // too, and must not leave the child on it once it has ended.
    for (int level : {9, 12}) {
        SCOPED_TRACE(level);
        openVideo(false, level);
        advanceTo(10.0);
        EXPECT_EQ(isWhichLevel, 8);
        EXPECT_EQ(replaces("loading_add"), 1u);
        s().advance(7.0);
        ASSERT_EQ(s().sceneClass(), "Level_Screen");
        zel::Node* giftPic = s().findNode("LS_Level_8.png");
        ASSERT_NE(giftPic, nullptr);
        EXPECT_EQ(giftPic->getPosition(), zel::Vec2(384, 512));
    }
}

TEST_F(StoryVideoTest, MusicComesBackAfterEveryVideoEvenWithSoundOff) {
    openVideo(false, 2);
    isSound = 0;
    advanceTo(8.0);
    EXPECT_EQ(videoEvents("COMPLETED"), 1u);
    // The next screen may set the volume again in the same frame (an activity's panel follows
    // isSound); what matters is that the video's own end brought the music back.
    std::vector<const zel::LogRecord*> volumes;
    for (const auto* r : s().log().find("music_volume"))
        if (r->t - created_ <= 8.0 + 1e-6) volumes.push_back(r);
    ASSERT_GE(volumes.size(), 2u);
    auto atEnd = std::find_if(volumes.begin(), volumes.end(), [&](const zel::LogRecord* r) {
        return std::abs(r->t - created_ - 8.0) < 1e-6;
    });
    ASSERT_NE(atEnd, volumes.end());
    ASSERT_NE(atEnd, volumes.begin());
    EXPECT_DOUBLE_EQ((*(atEnd - 1))->number("value"), 0);
    EXPECT_NEAR((*atEnd)->number("value"), 0.1, 1e-6);
}

TEST_F(StoryVideoTest, TheBackKeyCannotCutAVideoShort) {
    Video_View* v = openVideo(false, 3);
    advanceTo(2.5);
    EXPECT_TRUE(v->isKeyboardEnabled());
    s().backKey();
    s().advance(0.5);
    EXPECT_TRUE(v->player->isPlaying());
    EXPECT_EQ(s().log().find("replace").back()->str("class"), "Video_View");
}

TEST_F(StoryVideoTest, AMissingVideoPlaysAsAShortStandInAndTheStoryGoesOn) {
    // The same manifest without its video rows: as if the video files had not been delivered.
    auto manifest = dir_ / "manifest";
    std::filesystem::create_directories(manifest);
    for (const auto& e : std::filesystem::directory_iterator(options_.manifest)) {
        if (e.path().extension() != ".tsv") continue;
        std::ifstream in(e.path());
        std::ofstream out(manifest / e.path().filename());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("video\t", 0) != 0) out << line << '\n';
    }
    options_.manifest = manifest;

    openVideo(true, 1);
    advanceTo(3.0);
    EXPECT_EQ(videoEvents("COMPLETED"), 1u);
    EXPECT_EQ(replaces("loading_add"), 1u);
    bool said = false;
    for (const auto* r : s().log().find("log"))
        said = said || (r->str("text").find("Zelvora_celebration_intro.mp4") != std::string::npos &&
                        r->str("text").find("stand-in") != std::string::npos);
    EXPECT_TRUE(said);
}
