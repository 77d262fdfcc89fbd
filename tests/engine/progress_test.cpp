// Progress indicators: what part of the picture a percentage shows, and the timed fills.
#include "test_support.h"

#include "engine/ui/progress.h"

#include <cmath>
#include <limits>

using namespace zel;
using zeltest::EngineTest;

namespace {

// "a.png" is 100 × 50 in the fixture's manifest.
ProgressTimer* barOf(Layer* layer, Vec2 midpoint, Vec2 rate, float percent, bool reverse = false) {
    // The type has to be set because a new indicator is radial. Values are handed to the setters
    // as they come, so the clamping test can send bad ones through the same helper.
    ProgressTimer* p = ProgressTimer::create(Sprite::create("a.png"));
    p->setType(ProgressTimer::Type::BAR);
    p->setMidpoint(midpoint);
    p->setBarChangeRate(rate);
    p->setReverseDirection(reverse);
    p->setPercentage(percent);
    layer->addChild(p);
    return p;
}

// Allows only a few units of float rounding, much tighter than a fixed tolerance, so an expected 0
// has to be practically exact.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_FLOAT_EQ(got.origin.x, want.origin.x);
    EXPECT_FLOAT_EQ(got.origin.y, want.origin.y);
    EXPECT_FLOAT_EQ(got.size.width, want.size.width);
    EXPECT_FLOAT_EQ(got.size.height, want.size.height);
}

} // namespace

class ProgressTest : public EngineTest {};

TEST_F(ProgressTest, BarShowsThePartGrowingFromTheMidpoint) {
    struct Case {
        const char* what;
        // Along each axis the shown share is 1 - rate + rate × percent / 100, and the midpoint
        // splits the hidden rest. At 25 % from the right, 25 of 100 show and x = 1 × (100 - 25) =
        // 75. A rate of 0 always shows that axis in full, and reversing keeps the size but fills
        // from the other end.
        Vec2 midpoint, rate;
        float percent;
        bool reverse;
        Rect shown;
    };
    const Case cases[] = {
        {"from the left, empty", {0, 1}, {1, 0}, 0, false, {0, 0, 0, 50}},
        {"from the left, 40 %", {0, 1}, {1, 0}, 40, false, {0, 0, 40, 50}},
        {"from the left, full", {0, 1}, {1, 0}, 100, false, {0, 0, 100, 50}},
        {"from the right", {1, 0}, {1, 0}, 25, false, {75, 0, 25, 50}},
        {"from the left, reversed", {0, 1}, {1, 0}, 40, true, {60, 0, 40, 50}},
        {"from the centre, both axes", {0.5f, 0.5f}, {1, 1}, 50, false, {25, 12.5f, 50, 25}},
        {"upwards only", {0, 0}, {0, 1}, 50, false, {0, 0, 100, 25}},
        {"half a rate keeps half", {0, 0}, {0.5f, 0}, 0, false, {0, 0, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRect(barOf(layer, c.midpoint, c.rate, c.percent, c.reverse)->barVisibleRect(), c.shown);
    }
}

TEST_F(ProgressTest, OutOfRangeSettingsAreClamped) {
    // Each component is clamped to 0..1 by itself, and the percentage to 0..100.
    ProgressTimer* p = barOf(layer, {-1, 2}, {3, -0.5f}, 150);
    EXPECT_FLOAT_EQ(p->getPercentage(), 100);
    EXPECT_EQ(p->getMidpoint(), Vec2(0, 1));
    EXPECT_EQ(p->getBarChangeRate(), Vec2(1, 0));
    p->setPercentage(-3);
    EXPECT_FLOAT_EQ(p->getPercentage(), 0);
    // NaN compares false with both limits, so an ordinary clamp would let it through.
    p->setPercentage(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(p->getPercentage(), 0);
}

TEST_F(ProgressTest, RadialSweepsClockwiseUnlessReversed) {
    ProgressTimer* p = ProgressTimer::create(Sprite::create("a.png"));
    EXPECT_EQ(p->getType(), ProgressTimer::Type::RADIAL);
    p->setPercentage(25);
    p->setMidpoint({0.5f, 0.2f});
    ProgressTimer::Sweep s = p->radialSweep();
    // A quarter of 360 degrees. The centre is the midpoint times the 100 × 50 size: (50, 10).
    EXPECT_FLOAT_EQ(s.degrees, 90);
    EXPECT_EQ(s.centre, Vec2(50, 10));
    p->setReverseDirection(true);
    EXPECT_FLOAT_EQ(p->radialSweep().degrees, -90);
}

TEST_F(ProgressTest, KeepsItsPictureAliveAndSizedAndPassesOnOpacity) {
    ProgressTimer* p = ProgressTimer::create(Sprite::create("a.png"));
    layer->addChild(p);
    step(2);  // the sprite's own autorelease has been drained: only the indicator holds it
    ASSERT_NE(p->getSprite(), nullptr);
    EXPECT_EQ(p->getContentSize(), Size(100, 50));
    EXPECT_EQ(p->displayedFile(), "a.png");
    // The picture is held but is not a child, so the indicator has to pass opacity on to it
    // itself.
    EXPECT_EQ(p->getSprite()->getParent(), nullptr);
    p->setOpacity(90);
    EXPECT_EQ(p->getSprite()->getOpacity(), 90);

    p->setSprite(Sprite::create("b.png"));
    EXPECT_EQ(p->getContentSize(), Size(40, 40));
    // Without a picture the size is zero, so the visible part is empty even at 50 %.
    p->setSprite(nullptr);
    EXPECT_EQ(p->getContentSize(), Size());
    p->setPercentage(50);
    expectRect(p->barVisibleRect(), {0, 0, 0, 0});
}

TEST_F(ProgressTest, FromToFillsOnTheFramesAndStartsFromItsOwnValue) {
    ProgressTimer* p = barOf(layer, {0, 1}, {1, 0}, 70);
    p->runAction(ProgressFromTo::create(5.0f, 0, 100));
    // The start value is set by runAction() itself, before any frame has passed.
    EXPECT_FLOAT_EQ(p->getPercentage(), 0);  // whatever it showed before
    step(120);
    EXPECT_NEAR(p->getPercentage(), 40, 1e-3);
    // 5 s are 300 frames. After 120 the bar stands at 40 %, this brings it to 299, and the last
    // frame must both reach 100 and end the action.
    step(179);
    EXPECT_LT(p->getPercentage(), 100);
    EXPECT_EQ(p->getNumberOfRunningActions(), 1);
    step(1);
    EXPECT_FLOAT_EQ(p->getPercentage(), 100);
    EXPECT_EQ(p->getNumberOfRunningActions(), 0);
}

TEST_F(ProgressTest, ProgressToGoesOnFromTheCurrentValueAndWorksInsideASequence) {
    ProgressTimer* p = barOf(layer, {0, 1}, {1, 0}, 20);
    // The fill has to read its start value when its turn comes, after the 60 frames of delay. It
    // then covers 60 points in 120 frames, so halfway it stands at 20 + 30 = 50.
    p->runAction(Sequence::create({DelayTime::create(1.0f), ProgressTo::create(2.0f, 80)}));
    step(60);
    EXPECT_FLOAT_EQ(p->getPercentage(), 20);
    step(60);
    EXPECT_NEAR(p->getPercentage(), 50, 1e-3);
    step(60);
    EXPECT_FLOAT_EQ(p->getPercentage(), 80);

    // Reversing swaps the ends, so the bar jumps to 90 at once and then falls to 10.
    p->runAction(ProgressFromTo::create(1.0f, 10, 90)->reverse());
    EXPECT_FLOAT_EQ(p->getPercentage(), 90);
    step(60);
    EXPECT_FLOAT_EQ(p->getPercentage(), 10);
}

TEST_F(ProgressTest, FillOnAnotherKindOfNodeDoesNothingButSaysSo) {
    Sprite* s = addSprite("a.png", {0, 0});
    s->runAction(ProgressTo::create(0.5f, 100));
    // The 0.5 s fill lasts 30 frames, so the action must have ended by now, even with nothing to
    // fill.
    step(40);
    EXPECT_EQ(s->getNumberOfRunningActions(), 0);
    auto lines = EventLog::instance().find("log");
    ASSERT_FALSE(lines.empty());
    // Reads the newest log entry, so the message has to be the last thing logged.
    EXPECT_NE(lines.back()->str("text").find("not a progress indicator"), std::string::npos);
}
