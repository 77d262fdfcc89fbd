// The hint hand overlay over a small activity: the hand's timelines, the particles and their
// sounds, and touches passing through to the activity.
#include "harness.h"

#include "app/Hand_Indication.h"
#include "app/effects.h"
#include "app/screen.h"

using testing_support::GameTest;
using zel::Vec2;

namespace {

// Adds the overlay exactly as an activity does, above one tool it reacts to.
class HandActivity : public game::ScreenLayer {
public:
    static zel::Scene* createScene() { return game::createScreenScene<HandActivity>(); }

    // The tool stands at (300, 400), the point the tap test touches, and the overlay goes above it
    // at z-order 1000, so such a tap meets both.
    bool init() override {
        if (!ScreenLayer::init()) return false;
        tool = createSprite(this, "Btn_star.png", {300, 400}, 1, 1, 0);
        hint = Hand_Indication::create();
        CV_Hint = hint;
        addChild(hint, 1000);
        applySkeleton({});
        return true;
    }

    Hand_Indication* hint = nullptr;
    zel::Sprite* tool = nullptr;
    int toolTaps = 0;

protected:
    // Counts a touch only when it lands on the tool, but claims every touch by returning true.
    // toolTaps therefore tells whether a tap got past the overlay.
    bool onTouchBegan(zel::Touch*) override {
        if (hits(tool)) ++toolTaps;
        return true;
    }
};

} // namespace

class HintHandTest : public GameTest {
protected:
    // Boots a fresh session and swaps the title screen for HandActivity, so a test may call it
    // repeatedly, as the particle test does in its loop. Each call also refreshes activity.
    Hand_Indication* start() {
        boot();
        zel::Director::getInstance()->replaceScene(HandActivity::createScene());
        s().frames(1);
        activity = dynamic_cast<HandActivity*>(s().scene()->getChildren().front());
        zel::Director::getInstance()->getEventDispatcher()->setEnabled(true);  // the title screen had it off
        return activity->hint;
    }
    zel::Sprite* hand() { return activity->hint->hand; }
    bool parked() { return hand()->getPosition() == game::kParkingPosition; }
    // Opacity gets a tolerance of 1 because a fade can stop between whole values: half of 255 is
    // 127.5, checked as 128.
    void expectHand(Vec2 at, int opacity, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_NEAR(hand()->getPositionX(), at.x, 1e-3);
        EXPECT_NEAR(hand()->getPositionY(), at.y, 1e-3);
        EXPECT_NEAR(hand()->getOpacity(), opacity, 1);
    }

    HandActivity* activity = nullptr;
};

TEST_F(HintHandTest, StartsParkedAndInvisible) {
    start();
    EXPECT_TRUE(parked());
    EXPECT_EQ(hand()->getOpacity(), 0);
    EXPECT_EQ(hand()->getScaleX(), 0.0f);
    EXPECT_EQ(hand()->getAnchorPoint(), Vec2(0.3f, 1.0f));
    EXPECT_EQ(activity->hint->sparkle, nullptr);
    EXPECT_EQ(activity->hint->stars, nullptr);
}

// One round is 1 s of travel plus a 0.5 s fade, so two rounds end 3 s after the 0.5 s delay. The
// waits below add up to exactly that, stopping one frame short before the last frame is run.
TEST_F(HintHandTest, OneWayMoveGlidesFadesAndReturnsEachTimeThenParks) {
    Hand_Indication* hint = start();
    const Vec2 from{100, 200}, to{400, 600};
    hint->OneWayMove(from, to, 20, 0.5f, 0.5f, 2);
    EXPECT_EQ(hand()->getRotation(), 20.0f);
    EXPECT_EQ(hand()->getScaleX(), 0.5f);
    s().frames(29);
    expectHand(from, 0, "still waiting");
    s().frames(1);
    expectHand(from, 255, "appears at the start after the delay");
    s().advance(0.5);
    expectHand({250, 400}, 255, "half way after 0.5 s");
    s().advance(0.5);
    expectHand(to, 255, "arrives after 1 s");
    s().advance(0.25);
    expectHand(to, 128, "fading");
    s().advance(0.25);
    expectHand(from, 255, "back at the start for the second round");
    s().advance(1.0);
    expectHand(to, 255, "second arrival");
    s().advance(0.5 - 1.0 / 60);
    EXPECT_FALSE(parked());
    s().frames(1);
    EXPECT_TRUE(parked()) << "3 s after the delay";
    EXPECT_EQ(hand()->getOpacity(), 0);
    EXPECT_EQ(hand()->getNumberOfRunningActions(), 0);
}

// A drag is added to the blink the hand is already running, whereas HideHand stops everything at
// once and parks it. The count of 1 after the final call shows that neither earlier action
// survived.
TEST_F(HintHandTest, OneWayMoveRunsAlongsideABlinkUntilHideHand) {
    Hand_Indication* hint = start();
    hint->Blink({300, 400}, -30, 1.0f, 0.5f, static_cast<unsigned>(-1));
    hint->OneWayMove({100, 100}, {200, 100}, 0, 0, 1, 1);
    EXPECT_EQ(hand()->getNumberOfRunningActions(), 2) << "the drag does not stop the blink";
    s().advance(0.5);
    hint->HideHand();
    EXPECT_EQ(hand()->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(parked());
    EXPECT_EQ(hand()->getOpacity(), 0);
    hint->OneWayMove({100, 100}, {200, 100}, 0, 0, 1, 1);
    EXPECT_EQ(hand()->getNumberOfRunningActions(), 1);
}

// Arguments after the position: rotation, delay, scale, number of blinks. Here two blinks of 0.5 s
// in and 0.5 s out follow a 0.2 s delay, so the hand parks at 2.2 s.
TEST_F(HintHandTest, SecondBlinkReplacesTheFirst) {
    Hand_Indication* hint = start();
    hint->Blink({300, 400}, -30, 1.0f, 0.5f, static_cast<unsigned>(-1));
    hint->Blink({500, 600}, 15, 0.2f, 1.0f, 2);
    EXPECT_EQ(hand()->getNumberOfRunningActions(), 1);
    EXPECT_EQ(hand()->getRotation(), 15.0f);
    EXPECT_EQ(hand()->getScaleX(), 1.0f);
    s().advance(0.2);
    expectHand({500, 600}, 0, "after the delay");
    s().advance(0.5);
    expectHand({500, 600}, 255, "faded in");
    s().advance(0.5);
    expectHand({500, 600}, 0, "faded out");
    s().advance(0.5);
    expectHand({500, 600}, 255, "second blink");
    s().advance(0.5 - 1.0 / 60);
    EXPECT_FALSE(parked());
    s().frames(1);
    EXPECT_TRUE(parked());
    s().advance(5);
    EXPECT_TRUE(parked()) << "nothing of the first, endless blink is left";
}

TEST_F(HintHandTest, BlinkWithMinusOneRepeatsUntilHidden) {
    Hand_Indication* hint = start();
    hint->Blink({300, 400}, -30, 1.0f, 0.5f, static_cast<unsigned>(-1));
    // 1 s of delay, 120 whole one-second blinks and half of another end on full opacity. A single
    // frame of drift would change it by 255 / 30 = 8.5, well outside the tolerance of 2.
    s().advance(1.0 + 120 + 0.5);  // a couple of minutes in, at the top of a blink
    EXPECT_FALSE(parked());
    EXPECT_NEAR(hand()->getOpacity(), 255, 2);
    s().advance(0.5);
    EXPECT_NEAR(hand()->getOpacity(), 0, 2);
    hint->HideHand();
    EXPECT_TRUE(parked());
}

// Both kinds create their emitter at once but hold emission back for the delay. The sound is timed
// differently: falling stars play it on the call, the sparkle when it starts to emit.
TEST_F(HintHandTest, ParticleSoundComesFirstForStarsAndWithTheSparkle) {
    struct Case {
        bool fallingStars;
        const char* file;
        double soundAt;
    };
    const Case cases[] = {{true, "fallingstar.plist", 0.0}, {false, "toolComplete.plist", 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The reboot per case leaves one tool_particle.mp3 in the log, which the size check below
        // needs.
        Hand_Indication* hint = start();
        const double called = s().time();
        hint->Particle({384, 1024}, 0.5f, c.fallingStars);
        zel::ParticleSystem* emitter = c.fallingStars ? hint->stars : hint->sparkle;
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->displayedFile(), c.file);
        EXPECT_EQ(emitter->getPosition(), Vec2(384, 1024));
        EXPECT_EQ(emitter->getParent(), hint);
        EXPECT_FALSE(emitter->isActive());
        s().frames(29);
        EXPECT_FALSE(emitter->isActive());
        s().frames(1);
        EXPECT_TRUE(emitter->isActive()) << "emits half a second later";
        const auto played = s().log().find("sound", "file", "tool_particle.mp3");
        ASSERT_EQ(played.size(), 1u);
        EXPECT_NEAR(played.front()->t - called, c.soundAt, 1e-6);
    }
}

// sparkle holds only the latest emitter; the earlier one stays a child of the overlay and keeps
// its own delay, which is why first can still be examined.
TEST_F(HintHandTest, EveryParticleCallMakesANewEmitterAndKeepsTheNewest) {
    Hand_Indication* hint = start();
    hint->Particle({100, 100}, 0.1f, false);
    zel::ParticleSystem* first = hint->sparkle;
    hint->Particle({200, 200}, 0.1f, false);
    EXPECT_NE(hint->sparkle, first);
    EXPECT_EQ(hint->sparkle->getPosition(), Vec2(200, 200));
    s().advance(0.2);
    EXPECT_TRUE(first->isActive()) << "the older emitter still fires";
    EXPECT_TRUE(hint->sparkle->isActive());
    EXPECT_EQ(first->getParent(), hint);
}

TEST_F(HintHandTest, TapThroughTheOverlayReachesTheActivity) {
    Hand_Indication* hint = start();
    hint->Blink({300, 400}, 0, 0, 1, 3);
    // Half a second in, the blink is at its brightest right on the tool, so the tap lands where
    // the hand is showing.
    s().advance(0.5);
    s().tap(300, 400);
    EXPECT_EQ(activity->toolTaps, 1);
    EXPECT_EQ(hint->touchPoint, Vec2(300, 400));
}
