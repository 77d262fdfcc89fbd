// Progress indicators on the frame, made the way the screens make them: a bar filling from one
// edge, a radial sweep about the centre, their midpoints, reversed, and filled by their actions.

#include "render_support.h"

#include "engine/action.h"
#include "engine/ui/progress.h"

#include <gtest/gtest.h>

using namespace zel;
using namespace rendertest;

namespace {

class ProgressDrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writeSolid(asset("fill.png"), 100, 100, rgba(255, 0, 0));
    }
    // Centred at (100, 100) of the 200 × 200 frame, covering 50..150 on both axes.
    ProgressTimer* indicator(ProgressTimer::Type type, float percent) {
        ProgressTimer* p = ProgressTimer::create(Sprite::create("fill.png"));
        p->setType(type);
        p->setPercentage(percent);
        p->setPosition(100, 100);
        scene_->addChild(p);
        return p;
    }
    bool red(float x, float y) const { return near(at(x, y), rgba(255, 0, 0), 8); }
    bool black(float x, float y) const { return near(at(x, y), rgba(0, 0, 0), 8); }
};

TEST_F(ProgressDrawTest, BarFillsFromTheMidpointEdgeAlongItsChangingAxis) {
    struct Case {
        const char* what;
        Vec2 midpoint, rate;
        bool reverse;
        float percent;
        Vec2 filled, empty;   // design points expected red and black
    };
    const Case cases[] = {
        // The ad loading screen's bar: from the left, horizontally only.
        {"left, 30 %", {0, 1}, {1, 0}, false, 30, {70, 100}, {90, 100}},
        {"left, 80 %", {0, 1}, {1, 0}, false, 80, {120, 140}, {145, 60}},
        {"right (reversed), 30 %", {0, 1}, {1, 0}, true, 30, {140, 100}, {110, 100}},
        {"from the bottom, 25 %", {0, 0}, {0, 1}, false, 25, {100, 60}, {100, 90}},
        {"from the middle, 50 %", {0.5f, 0.5f}, {1, 0}, false, 50, {100, 140}, {65, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->removeAllChildren();
        ProgressTimer* p = indicator(ProgressTimer::Type::BAR, c.percent);
        p->setMidpoint(c.midpoint);
        p->setBarChangeRate(c.rate);
        p->setReverseDirection(c.reverse);
        draw();
        EXPECT_TRUE(red(c.filled.x, c.filled.y));
        EXPECT_TRUE(black(c.empty.x, c.empty.y));
        EXPECT_TRUE(black(30, 30)) << "nothing outside the picture";
    }
}

TEST_F(ProgressDrawTest, RadialSweepsClockwiseFromTwelveOClock) {
    struct Case {
        const char* what;
        bool reverse;
        float percent;
        std::vector<Vec2> filled, empty;
    };
    // Points 30 from the centre: top-right quadrant (120, 130), bottom-right (130, 80),
    // bottom-left (80, 70), top-left (70, 120).
    const Case cases[] = {
        {"a quarter", false, 25, {{120, 130}}, {{130, 80}, {80, 70}, {70, 120}}},
        {"three quarters", false, 75, {{120, 130}, {130, 80}, {80, 70}}, {{70, 120}}},
        {"a quarter, reversed", true, 25, {{70, 120}}, {{120, 130}, {130, 80}, {80, 70}}},
        {"full", false, 100, {{120, 130}, {130, 80}, {80, 70}, {70, 120}, {52, 52}, {148, 148}}, {}},
        {"empty", false, 0, {}, {{120, 130}, {130, 80}, {80, 70}, {70, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->removeAllChildren();
        ProgressTimer* p = indicator(ProgressTimer::Type::RADIAL, c.percent);
        p->setReverseDirection(c.reverse);
        draw();
        for (Vec2 q : c.filled) EXPECT_TRUE(red(q.x, q.y)) << q.x << "," << q.y;
        for (Vec2 q : c.empty) EXPECT_TRUE(black(q.x, q.y)) << q.x << "," << q.y;
    }
}

TEST_F(ProgressDrawTest, ARadialMidpointMovesTheCentreOfTheSweep) {
    ProgressTimer* p = indicator(ProgressTimer::Type::RADIAL, 25);
    p->setMidpoint({0, 0});   // the bottom-left corner: a quarter covers the whole picture
    draw();
    EXPECT_TRUE(red(140, 140));
    EXPECT_TRUE(red(60, 140));
    EXPECT_TRUE(red(140, 60));
}

// As the ad loading screen and the spot-the-difference rings fill theirs: by an action over time,
// scaled and faded like the picture.
TEST_F(ProgressDrawTest, FillActionsShowOnTheFrameAsTheyRun) {
    ProgressTimer* bar = indicator(ProgressTimer::Type::BAR, 0);
    bar->setMidpoint({0, 1});
    bar->setBarChangeRate({1, 0});
    bar->runAction(ProgressFromTo::create(1.0f, 0, 100));
    frames(15);   // a quarter of the way
    draw();
    EXPECT_TRUE(red(55, 100));
    EXPECT_TRUE(black(100, 100));
    frames(45);
    draw();
    EXPECT_TRUE(red(145, 100));

    scene_->removeAllChildren();
    ProgressTimer* ring = indicator(ProgressTimer::Type::RADIAL, 0);
    ring->setScale(0.5f);   // 75..125
    ring->setOpacity(128);
    ring->runAction(ProgressTo::create(1.0f, 100));
    frames(30);
    draw();
    EXPECT_TRUE(near(at(110, 110), rgba(128, 0, 0), 8)) << "half-way: the right half, half faded";
    EXPECT_TRUE(black(90, 110));
    EXPECT_TRUE(black(60, 100)) << "scaled with its node";
}

} // namespace
