// The shared screen skeleton, praise sounds and effect helpers, driven through a running game.
#include "harness.h"

#include "app/effects.h"
#include "app/screen.h"
#include "engine/action.h"
#include "engine/random.h"
#include "menus/Main_Screen.h"

using testing_support::GameTest;

using SkeletonTest = GameTest;

// Draws often enough from each table to compare three things with the expected values: how often a
// draw plays a sound, which files occur, and how evenly they are spread.
TEST_F(SkeletonTest, FeedbackFrequenciesFollowTheirTables) {
    boot();
    struct Case {
        const game::FeedbackTable* table;
        double expectedShare;  // of draws that play a sound
        std::vector<std::string> possible;
    };
    const std::vector<std::string> praise = {"amzing.mp3", "Excellent.mp3", "GOOD_JOB.mp3", "owsome.mp3",
                                             "perfect.mp3", "Vary_Good.mp3", "Well_Done.mp3"};
    const std::vector<std::string> wrong = {"No.mp3", "ohono.mp3", "wrong_ans123.mp3", "girl-oops-try-again.mp3"};
    const Case cases[] = {
        {&game::kPraise7, 1.0, praise},
        {&game::kPraise12, 7.0 / 12, praise},
        {&game::kPraise14, 0.5, praise},
        {&game::kWrong4, 1.0, wrong},
        {&game::kDepreciation3, 1.0, {"No.mp3", "ohono.mp3", "wrong_ans123.mp3"}},
    };
    // At 2400 draws a share near one half has a standard deviation of about 0.01, so the 0.04
    // allowed below is about four deviations. Fewer draws would need a wider tolerance.
    const int draws = 2400;
    for (const auto& c : cases) {
        // The tables share files, so the sounds of the previous case have to go before the log is
        // counted again.
        s().log().clear();
        int played = 0;
        // A result of 0 from playFeedback is a draw that played nothing. For kPraise12 about 2400
        // * 7 / 12 = 1400 draws should count.
        for (int i = 0; i < draws; ++i) played += game::playFeedback(*c.table) != 0;
        EXPECT_NEAR(static_cast<double>(played) / draws, c.expectedShare, 0.04) << c.table->n;
        std::map<std::string, int> seen;
        for (const auto* r : s().log().find("sound")) ++seen[r->str("file")];
        // The equal size and the membership check below together mean that exactly the possible
        // files were heard, none missing and none extra.
        EXPECT_EQ(seen.size(), c.possible.size()) << c.table->n;
        for (const auto& [file, n] : seen) {
            EXPECT_NE(std::find(c.possible.begin(), c.possible.end(), file), c.possible.end()) << file;
            // The share is taken of the sounds played, not of the draws: with 1400 plays over
            // seven praise files each should come to about 200, or 0.143.
            EXPECT_NEAR(static_cast<double>(n) / played, 1.0 / c.possible.size(), 0.05) << file;
        }
    }
}

TEST_F(SkeletonTest, SameSeedSameDraws) {
    // The launch belongs inside the lambda: it puts the random generator back to its start.
    // Without it the second call would go on in the same sequence and give other numbers.
    auto drawSequence = [this] {
        boot();
        std::string out;
        for (int i = 0; i < 50; ++i) out += std::to_string(zel::random::randomInt(1, 12)) + ",";
        return out;
    };
    EXPECT_EQ(drawSequence(), drawSequence());
}

TEST_F(SkeletonTest, TouchDisableSilencesEverythingUntilATransitionEnds) {
    boot();
    // Long enough for the title's own input delay to pass, so that what silences the touch and the
    // key below is Touch_Disable and not the opening of the screen.
    s().advance(2.5);
    auto* screen = dynamic_cast<Main_Screen*>(s().scene()->getChildren().front());
    screen->Touch_Disable();
    s().tap(697, 227);
    s().backKey();
    // An unchanged isSound shows that the tap did not get through, and the absence of a popup1
    // call shows the same for the back key.
    EXPECT_EQ(isSound, 1);
    EXPECT_EQ(hostCalls("popup1"), 0u);

    game::replaceWithScreen("Main_Screen", zel::Transition::fade(1));
    s().frames(1);
    auto* dispatcher = zel::Director::getInstance()->getEventDispatcher();
    // The new title screen switches input on after 1 s; the transition itself ends at the same
    // moment, and input is on from then on.
    s().advance(0.9);
    // One frame and 0.9 s have passed, short of the 1 s; the next 0.2 s carry the time over it.
    EXPECT_FALSE(dispatcher->isEnabled());
    s().advance(0.2);
    EXPECT_TRUE(dispatcher->isEnabled());
    EXPECT_EQ(s().sceneClass(), "Main_Screen");
}

// With no new screen to switch input back on, replaceWithScreen itself has to undo the
// Touch_Disable of the old one, or the title would stay on show and deaf.
TEST_F(SkeletonTest, ScreenMissingFromTheBuildLeavesInputOn) {
    boot();
    auto* screen = dynamic_cast<Main_Screen*>(s().scene()->getChildren().front());
    screen->Touch_Disable();
    game::replaceWithScreen("No_Such_Screen", zel::Transition::fade(1));
    EXPECT_TRUE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    ASSERT_EQ(s().log().count("replace", "class", "No_Such_Screen"), 1u);
    EXPECT_TRUE(s().log().find("replace", "class", "No_Such_Screen").front()->flag("missing"));
    // Longer than the 1 s fade that was asked for, so a replacement that had started after all
    // would be visible by now.
    s().advance(1.5);
    EXPECT_EQ(s().sceneClass(), "Main_Screen");
}

// ---- SoundAction ------------------------------------------------------------------------------

class SoundActionTest : public GameTest {
protected:
    // The sprite has to hang in the running scene for its actions to be stepped.
    zel::Sprite* probe() {
        auto* sprite = zel::Sprite::create("Btn_star.png");
        s().scene()->addChild(sprite);
        return sprite;
    }
    // Finds the stop record of one play by its sound id; null means that this sound has not been
    // stopped so far.
    const zel::LogRecord* stopOf(unsigned id) {
        for (const auto* r : s().log().find("sound_stop"))
            if (r->integer("id") == id) return r;
        return nullptr;
    }
};

TEST_F(SoundActionTest, SoundIsCutOffWhenTheActionEnds) {
    boot();
    auto* action = SoundAction::create("Rocket.mp3", 0.5f);
    ASSERT_NE(action, nullptr);
    double start = s().time();
    probe()->runAction(action);
    EXPECT_EQ(action->getFileName(), "Rocket.mp3");
    // The id is there right after runAction, with no frame in between: the sound starts together
    // with the action. Zero would mean that nothing was played.
    unsigned id = action->getID();
    ASSERT_NE(id, 0u);
    // 0.45 s lies just before the end of the 0.5 s action and the further 0.1 s just after it, so
    // the stop is pinned to the end from both sides.
    s().advance(0.45);
    EXPECT_EQ(stopOf(id), nullptr);
    s().advance(0.1);
    ASSERT_NE(stopOf(id), nullptr);
    EXPECT_NEAR(stopOf(id)->t - start, 0.5, 1e-6);
    EXPECT_NEAR(s().audio().find(id)->stopped - s().audio().find(id)->started, 0.5, 1e-6);
}

TEST_F(SoundActionTest, RemovingTheNodeStopsTheSoundAtOnce) {
    boot();
    auto* node = probe();
    node->runAction(zel::Sequence::create({SoundAction::create("Rocket.mp3", 1.0f), zel::FadeOut::create(0.5f)}));
    s().advance(0.3);
    const auto plays = s().log().find("sound", "file", "Rocket.mp3");
    ASSERT_FALSE(plays.empty());
    // The action is wrapped in a sequence here, so the id is taken from the log record of the
    // play.
    unsigned id = static_cast<unsigned>(plays.back()->integer("id"));
    double removedAt = s().time();
    node->removeFromParent();
    ASSERT_NE(stopOf(id), nullptr);
    EXPECT_DOUBLE_EQ(stopOf(id)->t, removedAt);
    s().advance(2);
    // The 2 s run well past the point where the action would have ended by itself. A second stop
    // record would mean that the removed action was still being stepped.
    EXPECT_EQ(s().log().count("sound_stop"), 1u);
}

TEST_F(SoundActionTest, CloneAndReverseKeepFileAndDuration) {
    boot();
    auto* a = SoundAction::create("No.mp3", 0.7f);
    // Both come autoreleased, like every created action.
    for (SoundAction* copy : {a->clone(), a->reverse()}) {
        EXPECT_EQ(copy->getFileName(), "No.mp3");
        EXPECT_FLOAT_EQ(copy->getDuration(), 0.7f);
        // An id of 0 marks an action that has not played yet, so a copy does not take over a
        // running sound.
        EXPECT_EQ(copy->getID(), 0u);
    }
    // Repeated in a sequence, each run is its own play, cut at its own end.
    probe()->runAction(zel::Repeat::create(a, 3));
    // Three runs of 0.7 s end at 2.1 s, just inside this time.
    s().advance(2.2);
    EXPECT_EQ(sounds("No.mp3"), 3u);
    EXPECT_EQ(s().log().count("sound_stop"), 3u);
}

// ---- createSprite and Scale_In_out ------------------------------------------------------------

TEST_F(SkeletonTest, CreateSpritePlacesScalesAndAttaches) {
    boot();
    zel::Node* parent = s().scene();
    auto* sprite = createSprite(parent, "Btn_star.png", {100, 200}, 0.5f, 2.0f, 7);
    EXPECT_EQ(sprite->getParent(), parent);
    EXPECT_EQ(sprite->getPosition(), zel::Vec2(100, 200));
    EXPECT_EQ(sprite->getLocalZOrder(), 7);
    // The star measures 100 by 100 unscaled: half the width and twice the height give 50 by 200,
    // and centred on (100, 200) the box starts at (75, 100).
    EXPECT_EQ(sprite->getBoundingBox(), zel::Rect(75, 100, 50, 200));
}

// Each pulse shrinks for 0.3 s and grows back for 0.3 s. The delay comes once, before the first
// pulse, so the last case takes 0.5 + 2 * 0.6 = 1.7 s.
TEST_F(SkeletonTest, ScaleInOutPulsesAboutTheScaleAtTheCall) {
    boot();
    struct Case {
        float sx, sy, delay;
        unsigned repeat;
    };
    for (const Case c : {Case{1, 1, 0, 1}, Case{1, 0.85f, 0, 1}, Case{1, 1, 0.5f, 2}}) {
        auto* node = createSprite(s().scene(), "Btn_star.png", {0, 0}, c.sx, c.sy, 0);
        Scale_In_out(node, c.delay, c.repeat);
        s().advance(c.delay);
        EXPECT_FLOAT_EQ(node->getScaleX(), c.sx);
        for (unsigned r = 0; r < c.repeat; ++r) {
            s().advance(0.3);
            // The pulse takes a fixed 0.1 off each axis, not a tenth of its scale: a height scale
            // of 0.85 goes down to 0.75.
            EXPECT_NEAR(node->getScaleX(), c.sx - 0.1f, 1e-5);
            EXPECT_NEAR(node->getScaleY(), c.sy - 0.1f, 1e-5);
            s().advance(0.3);
            EXPECT_NEAR(node->getScaleX(), c.sx, 1e-5);
            EXPECT_NEAR(node->getScaleY(), c.sy, 1e-5);
        }
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

namespace {
// Stands for a screen whose init gives up, which makes its creation fail.
class FailingScreen : public game::ScreenLayer {
public:
    bool init() override { return false; }
};
} // namespace

TEST_F(SkeletonTest, ScreenWhoseCreationFailsLeavesAnEmptyScene) {
    boot();
    // This frame lets objects left over from the launch be released first, so they do not disturb
    // the count taken next.
    s().frames(1);
    auto before = zel::liveRefCount();
    zel::Scene* scene = game::createScreenScene<FailingScreen>();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // The plain class name shows that the scene was not labelled as the screen that failed.
    EXPECT_EQ(scene->screenClassName(), "Scene");
    s().frames(1);  // the scene nobody kept is freed with the frame, the failed layer at once
    EXPECT_EQ(zel::liveRefCount(), before);
}
