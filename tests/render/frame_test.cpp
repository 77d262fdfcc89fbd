// Whole frames: transitions through the director, screenshots, motion streaks, and nodes that
// draw themselves through the DrawContext hook.
#include "render_support.h"

#include "engine/draw.h"
#include "engine/motion_streak.h"

using namespace zel;
using namespace rendertest;

namespace {

Scene* coloured(const std::string& file) {
    Scene* s = Scene::create();
    Sprite* bg = Sprite::create(file);
    bg->setAnchorPoint({0, 0});
    s->addChild(bg);
    return s;
}

class FrameTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writeSolid(asset("red.png"), kSize, kSize, rgba(255, 0, 0));
        writeSolid(asset("green.png"), kSize, kSize, rgba(0, 255, 0));
    }
};

TEST_F(FrameTest, FadeGoesThroughBlackAndSlideBringsTheNewSceneInFromTheRight) {
    auto* d = Director::getInstance();
    d->replaceScene(coloured("red.png"));
    frames(1);
    d->setRenderer(renderer_.get());

    d->replaceScene(coloured("green.png"), Transition::fade(1));
    frames(1);  // the transition starts at the end of this frame
    frames(15);
    EXPECT_TRUE(near(at(100, 100), rgba(128, 0, 0)));  // a quarter through: red, half dark
    frames(15);
    EXPECT_TRUE(near(at(100, 100), rgba(0, 0, 0)));
    frames(15);
    EXPECT_TRUE(near(at(100, 100), rgba(0, 128, 0)));
    frames(15);
    EXPECT_TRUE(near(at(100, 100), rgba(0, 255, 0)));

    d->replaceScene(coloured("red.png"), Transition::slideInR(1));
    frames(1);
    frames(30);
    EXPECT_TRUE(near(at(50, 100), rgba(0, 255, 0)));   // the old scene stays put on the left
    EXPECT_TRUE(near(at(150, 100), rgba(255, 0, 0)));  // the new one is half way in
    frames(30);
    EXPECT_TRUE(near(at(50, 100), rgba(255, 0, 0)));
    d->setRenderer(nullptr);
}

TEST_F(FrameTest, ScreenshotsAreThePixelsOfTheLastFrame) {
    place("red.png", 0, 0)->setOpacity(128);
    place("green.png", 100, 0);
    const fs::path shot = dir_.path() / "shot.png";
    EXPECT_FALSE(renderer_->savePng(shot));  // nothing drawn yet
    EXPECT_TRUE(logged("nothing has been drawn yet"));
    draw();
    ASSERT_TRUE(renderer_->savePng(shot));
    auto img = png::readFile(shot);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, kSize);
    ASSERT_EQ(img->height, kSize);
    auto px = [&](int x, int y) {
        const std::uint8_t* p = &img->rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
        return rgba(p[0], p[1], p[2], p[3]);
    };
    EXPECT_TRUE(near(px(10, 10), rgba(128, 0, 0)));
    EXPECT_TRUE(near(px(150, 190), rgba(0, 255, 0)));

    EXPECT_FALSE(renderer_->savePng(dir_.path() / "no" / "such" / "dir.png"));
    EXPECT_TRUE(logged("not written"));
}

TEST_F(FrameTest, MotionStreakFollowsTheNodeAndFadesBehindIt) {
    MotionStreak* streak = MotionStreak::create(0.5f, 1, 10, Color3B::WHITE, "");
    streak->setPosition(20, 100);
    scene_->addChild(streak);
    for (int i = 0; i < 16; ++i) {
        streak->setPosition(20 + i * 10.0f, 100);
        frames(1);
    }
    EXPECT_EQ(streak->getPointCount(), 16u);
    draw();
    const Color4B head = at(165, 100), middle = at(90, 100), tail = at(25, 100);
    EXPECT_GT(head.r, 230);
    EXPECT_GT(middle.r, head.r / 4);
    EXPECT_LT(middle.r, head.r);
    EXPECT_LT(tail.r, middle.r);
    EXPECT_TRUE(near(at(90, 110), rgba(0, 0, 0)));  // the ribbon is 10 wide
    frames(31);  // the node stood still: every point has faded
    EXPECT_EQ(streak->getPointCount(), 1u);
    draw();
    EXPECT_TRUE(near(at(90, 100), rgba(0, 0, 0)));
}

// A widget of someone else's: draws through the context without knowing the backend.
class Gauge : public Node {
public:
    static Gauge* create() { return createNode<Gauge>(); }
    float fill = 0.5f;
    void draw(DrawContext& ctx, const DrawState& state) const override {
        ctx.fillRect(state, Rect(0, 0, getContentSize().width * fill, getContentSize().height), rgba(255, 255, 0));
    }
};

TEST_F(FrameTest, NodesOfOtherKindsDrawThroughTheContext) {
    Gauge* g = Gauge::create();
    g->setContentSize(Size(100, 20));
    g->setPosition(50, 50);
    g->setOpacity(128);
    scene_->addChild(g);
    draw();
    EXPECT_TRUE(near(at(60, 60), rgba(128, 128, 0)));
    EXPECT_TRUE(near(at(98, 60), rgba(128, 128, 0)));  // the two triangles meet without a seam
    EXPECT_TRUE(near(at(110, 60), rgba(0, 0, 0)));
}

} // namespace
