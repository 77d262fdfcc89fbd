// Clipping nodes: stencils with and without an alpha threshold, inversion, nesting, and the
// stencil's lifecycle.
#include "render_support.h"

#include "engine/action.h"
#include "engine/clipping_node.h"

#include <cmath>

using namespace zel;
using namespace rendertest;

namespace {

// Most tests draw a red picture that fills the frame through a clip, then probe single pixels: red
// means let through, black means hidden. The fixture writes the images before each test, and
// clipOverPaint builds the usual stencil, clip and paint and hangs them in the shared scene_, so a
// later draw() picks them up. Tests that draw several cases empty the scene between them. The last
// test looks at no pixels, but follows the stencil's running state, its position and the count of
// live objects.
class ClippingTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A 100×100 mask centred on (100, 100): an opaque disc of radius 25, a faint ring out to
        // radius 40 (alpha 8 of 255, under a 0.05 threshold) and transparent corners.
        writePng(asset("mask.png"), 100, 100, [](int x, int y) {
            // The half pixel measures from pixel centres: columns 49 and 50 lie 0.5 either side of
            // the middle, so the disc is symmetrical.
            const double r = std::hypot(x + 0.5 - 50, y + 0.5 - 50);
            return r < 25 ? rgba(255, 255, 255, 255) : r < 40 ? rgba(255, 255, 255, 8) : rgba(0, 0, 0, 0);
        });
        writeSolid(asset("paint.png"), kSize, kSize, rgba(255, 0, 0));
        // Green, so a stencil that was itself drawn would match neither the red nor the black
        // expected.
        writeSolid(asset("square.png"), 60, 60, rgba(0, 255, 0));
    }

    // The clip is already in the scene when returned, so a caller can still change it before or
    // between draws.
    ClippingNode* clipOverPaint(float threshold, bool inverted) {
        Sprite* stencil = Sprite::create("mask.png");
        stencil->setPosition(100, 100);
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(threshold);
        clip->setInverted(inverted);
        Sprite* paint = Sprite::create("paint.png");
        // Sprites are otherwise centred on their position, which would leave three quarters of the
        // paint off the frame.
        paint->setAnchorPoint({0, 0});
        clip->addChild(paint);
        scene_->addChild(clip);
        return clip;
    }
};

TEST_F(ClippingTest, InvertedClipWithAlphaThresholdShowsEverythingButTheOpaquePart) {
    clipOverPaint(0.05f, true);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(0, 0, 0)));      // the disc hides the paint
    EXPECT_TRUE(near(at(120, 100), rgba(0, 0, 0)));
    EXPECT_TRUE(near(at(132, 100), rgba(255, 0, 0)));    // the faint ring is under the threshold
    EXPECT_TRUE(near(at(60, 60), rgba(255, 0, 0)));      // transparent corner of the stencil
    EXPECT_TRUE(near(at(10, 190), rgba(255, 0, 0)));     // outside the stencil altogether
}

// The ring's alpha is 8 / 255, about 0.031: below 0.05 but above 0. At 0 the corners, with alpha
// 0, still do not count, so a pixel's alpha must exceed the threshold. At 1 alpha plays no part
// and the corners count too.
TEST_F(ClippingTest, ThresholdDecidesWhichStencilPixelsCount) {
    struct Case {
        const char* what;
        float threshold;
        Color4B disc, ring, corner, outside;
    } cases[] = {
        {"0.05: only the disc", 0.05f, rgba(255, 0, 0), rgba(0, 0, 0), rgba(0, 0, 0), rgba(0, 0, 0)},
        {"0: the faint ring too", 0.0f, rgba(255, 0, 0), rgba(255, 0, 0), rgba(0, 0, 0), rgba(0, 0, 0)},
        {"1 (default): the whole image rectangle", 1.0f, rgba(255, 0, 0), rgba(255, 0, 0), rgba(255, 0, 0), rgba(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the previous case's clip would stay in the scene and go on painting beneath
        // the new one.
        scene_->removeAllChildren();
        clipOverPaint(c.threshold, false);
        draw();
        EXPECT_TRUE(near(at(100, 100), c.disc));
        EXPECT_TRUE(near(at(132, 100), c.ring));
        // Five pixels inside the mask's rectangle, which starts at 50, but about 63 from its
        // centre, so fully transparent.
        EXPECT_TRUE(near(at(55, 55), c.corner));
        EXPECT_TRUE(near(at(10, 190), c.outside));
    }
}

TEST_F(ClippingTest, NestedClipsShowOnlyWhereBothLetThrough) {
    // As the rangoli page does: an outer clip to a rectangle, an inverted inner clip on the mask.
    Sprite* frame = Sprite::create("square.png");  // 60×60 around (100, 100)
    frame->setPosition(100, 100);
    ClippingNode* outer = ClippingNode::create(frame);
    scene_->addChild(outer);

    Sprite* stencil = Sprite::create("mask.png");
    stencil->setPosition(100, 100);
    ClippingNode* inner = ClippingNode::create(stencil);
    inner->setInverted(true);
    inner->setAlphaThreshold(0.05f);
    Sprite* paint = Sprite::create("paint.png");
    paint->setAnchorPoint({0, 0});
    inner->addChild(paint);
    outer->addChild(inner);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(0, 0, 0)));    // inside the square, inside the disc
    // About 35 from the centre, so on the faint ring: the inverted clip shows it only because
    // alpha 8 is under the threshold.
    EXPECT_TRUE(near(at(75, 75), rgba(255, 0, 0)));    // inside the square, outside the disc
    EXPECT_TRUE(near(at(20, 20), rgba(0, 0, 0)));      // outside the square
    // The stencils themselves are never seen.
    EXPECT_TRUE(near(at(128, 100), rgba(255, 0, 0)));
}

TEST_F(ClippingTest, RectangleStencilsClipByTheirRectanglesPlainInvertedAndTwoTogether) {
    // Whole-pixel squares at threshold 1: (70..130)² and, for the pair, (10..70)² beside it.
    auto square = [](float x, float y) {
        Sprite* s = Sprite::create("square.png");
        s->setPosition(x, y);
        return s;
    };
    struct Case {
        const char* what;
        bool inverted, pair;
        // The colours expected in the first square, at (40, 40) and clear of both. The middle
        // point belongs to the stencil only when pair is set; otherwise it must match outside.
        Color4B inside, second, outside;
    } cases[] = {
        {"one, plain", false, false, rgba(255, 0, 0), rgba(0, 0, 0), rgba(0, 0, 0)},
        {"one, inverted", true, false, rgba(0, 0, 0), rgba(255, 0, 0), rgba(255, 0, 0)},
        {"two, plain", false, true, rgba(255, 0, 0), rgba(255, 0, 0), rgba(0, 0, 0)},
        {"two, inverted", true, true, rgba(0, 0, 0), rgba(0, 0, 0), rgba(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->removeAllChildren();
        // A plain node has no picture of its own, so the stencil is what its children cover
        // together; inverted, both squares are cut out.
        Node* stencil = Node::create();
        stencil->addChild(square(100, 100));
        if (c.pair) stencil->addChild(square(40, 40));
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setInverted(c.inverted);
        Sprite* paint = Sprite::create("paint.png");
        paint->setAnchorPoint({0, 0});
        clip->addChild(paint);
        scene_->addChild(clip);
        draw();
        EXPECT_TRUE(near(at(100, 100), c.inside));
        EXPECT_TRUE(near(at(71, 129), c.inside)) << "the rectangle's own edge pixels";
        EXPECT_TRUE(near(at(40, 40), c.second));
        // Just left of the first square but above the second, which ends at 70, so outside both.
        EXPECT_TRUE(near(at(69, 150), c.outside));
        EXPECT_TRUE(near(at(170, 30), c.outside));
    }
}

// No stencil means an empty shape: nothing passes, and inverting that lets everything pass. The
// same clip is drawn both ways, so the change must take effect on a node already drawn.
TEST_F(ClippingTest, WithoutAStencilAPlainClipHidesAndAnInvertedOneShows) {
    ClippingNode* clip = clipOverPaint(1, false);
    clip->setStencil(nullptr);
    draw();
    EXPECT_TRUE(near(at(10, 10), rgba(0, 0, 0)));
    clip->setInverted(true);
    draw();
    EXPECT_TRUE(near(at(10, 10), rgba(255, 0, 0)));
}

TEST_F(ClippingTest, TheStencilRunsWhileTheClipRunsAndIsFreedWithIt) {
    // Taken before the sprite, action and clip exist, so any of them outliving the clip would
    // leave the final count higher.
    const auto before = liveRefCount();
    {
        Sprite* stencil = Sprite::create("mask.png");
        // The action is given before the stencil runs; it advances once the clip enters the scene,
        // although the stencil itself is never added as a child.
        stencil->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
        ClippingNode* clip = ClippingNode::create(stencil);
        scene_->addChild(clip);
        EXPECT_TRUE(stencil->isRunning());
        // Enough frames for the half-second move to finish, so x ends at exactly 0 + 30.
        frames(31);
        EXPECT_FLOAT_EQ(stencil->getPositionX(), 30);
        clip->removeFromParent();
        EXPECT_FALSE(stencil->isRunning());
    }
    frames(1);
    EXPECT_EQ(liveRefCount(), before);
}

} // namespace
