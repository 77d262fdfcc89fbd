// Sprites on the frame: blending, tint and opacity, flips, drawing order, transforms, exact fit,
// and images that are missing or broken.
#include "render_support.h"

#include <fstream>

using namespace zel;
using namespace rendertest;

namespace {

class SpriteDrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writeSolid(asset("red.png"), 40, 40, rgba(255, 0, 0));
        writeSolid(asset("white.png"), 40, 40, rgba(255, 255, 255));
        writeSolid(asset("half_blue.png"), 40, 40, rgba(0, 0, 255, 128));
        // Left half red, right half green; top half red, bottom half blue.
        writePng(asset("left_right.png"), 40, 20, [](int x, int) { return x < 20 ? rgba(255, 0, 0) : rgba(0, 255, 0); });
        writePng(asset("top_bottom.png"), 20, 40, [](int, int y) { return y < 20 ? rgba(255, 0, 0) : rgba(0, 0, 255); });
    }
};

TEST_F(SpriteDrawTest, HalfTransparentImageBlendsOverWhatIsBelow) {
    place("red.png", 0, 0);
    place("half_blue.png", 20, 20);
    draw();
    EXPECT_TRUE(near(at(30, 30), rgba(127, 0, 128)));  // blue at 128/255 over red
    EXPECT_TRUE(near(at(10, 10), rgba(255, 0, 0)));
    EXPECT_TRUE(near(at(50, 50), rgba(0, 0, 128)));    // over the black clear colour
    EXPECT_TRUE(near(at(150, 150), rgba(0, 0, 0)));
}

TEST_F(SpriteDrawTest, TintAndOpacityCascadeLikeAnArtistExpects) {
    struct Case {
        const char* what;
        Color3B tint;
        std::uint8_t ownOpacity, parentOpacity;
        Color4B expected;
    } cases[] = {
        {"plain", Color3B::WHITE, 255, 255, rgba(255, 255, 255)},
        {"red tint", Color3B::RED, 255, 255, rgba(255, 0, 0)},
        {"half own opacity", Color3B::WHITE, 128, 255, rgba(128, 128, 128)},
        {"half parent opacity reaches the child", Color3B::WHITE, 255, 128, rgba(128, 128, 128)},
        {"both halves multiply", Color3B::WHITE, 128, 128, rgba(64, 64, 64)},
        {"tint and opacity", Color3B{0, 255, 255}, 128, 255, rgba(0, 128, 128)},
        {"transparent", Color3B::WHITE, 0, 255, rgba(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->removeAllChildren();
        Node* parent = Node::create();
        parent->setOpacity(c.parentOpacity);
        scene_->addChild(parent);
        Sprite* s = Sprite::create("white.png");
        s->setAnchorPoint({0, 0});
        s->setColor(c.tint);
        s->setOpacity(c.ownOpacity);
        parent->addChild(s);
        draw();
        EXPECT_TRUE(near(at(20, 20), c.expected));
    }
}

TEST_F(SpriteDrawTest, FlipsMirrorTheImageInPlace) {
    Sprite* lr = place("left_right.png", 0, 0);
    Sprite* tb = place("top_bottom.png", 100, 0);
    draw();
    EXPECT_TRUE(near(at(5, 10), rgba(255, 0, 0)));
    EXPECT_TRUE(near(at(35, 10), rgba(0, 255, 0)));
    EXPECT_TRUE(near(at(110, 35), rgba(255, 0, 0)));  // the image's top row is at the top
    EXPECT_TRUE(near(at(110, 5), rgba(0, 0, 255)));

    lr->setFlippedX(true);
    tb->setFlippedY(true);
    draw();
    EXPECT_TRUE(near(at(5, 10), rgba(0, 255, 0)));
    EXPECT_TRUE(near(at(35, 10), rgba(255, 0, 0)));
    EXPECT_TRUE(near(at(110, 35), rgba(0, 0, 255)));
    EXPECT_TRUE(near(at(110, 5), rgba(255, 0, 0)));
    // Flipping does not move the sprite.
    EXPECT_TRUE(near(at(45, 10), rgba(0, 0, 0)));
}

TEST_F(SpriteDrawTest, NegativeZChildrenGoBelowTheirParentAndTiesKeepArrivalOrder) {
    Sprite* parent = place("red.png", 0, 0);
    Sprite* below = Sprite::create("white.png");
    below->setAnchorPoint({0, 0});
    below->setPosition(10, 10);  // half under the parent
    parent->addChild(below, -1);
    draw();
    EXPECT_TRUE(near(at(20, 20), rgba(255, 0, 0)));      // the parent covers it
    EXPECT_TRUE(near(at(45, 45), rgba(255, 255, 255)));  // the part sticking out shows

    Sprite* first = place("white.png", 100, 100, 3);
    place("red.png", 110, 100, 3);
    draw();
    EXPECT_TRUE(near(at(120, 110), rgba(255, 0, 0)));  // the later arrival is on top
    first->setLocalZOrder(4);
    draw();
    EXPECT_TRUE(near(at(120, 110), rgba(255, 255, 255)));
}

TEST_F(SpriteDrawTest, BlendFunctionsActOnWhatIsAlreadyThere) {
    writeSolid(asset("base.png"), 40, 40, rgba(0, 100, 200));
    writeSolid(asset("stamp.png"), 40, 40, rgba(200, 100, 0));
    struct Case {
        const char* what;
        BlendFunc blend;
        Color4B expected;
    } cases[] = {
        {"premultiplied alpha", BlendFunc::ALPHA_PREMULTIPLIED, rgba(200, 100, 0)},
        {"straight alpha counts the same", {BlendFactor::SRC_ALPHA, BlendFactor::ONE_MINUS_SRC_ALPHA}, rgba(200, 100, 0)},
        {"additive", BlendFunc::ADDITIVE, rgba(200, 200, 200)},
        {"erase", BlendFunc::ERASE, rgba(0, 0, 0, 0)},
        {"multiply (drawn per pixel)", {BlendFactor::DST_COLOR, BlendFactor::ZERO}, rgba(0, 39, 0)},
        {"screen (drawn per pixel)", {BlendFactor::ONE, BlendFactor::ONE_MINUS_SRC_COLOR}, rgba(200, 161, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->removeAllChildren();
        place("base.png", 0, 0);
        place("stamp.png", 0, 0)->setBlendFunc(c.blend);
        draw();
        EXPECT_TRUE(near(at(20, 20), c.expected));
    }
}

TEST_F(SpriteDrawTest, RotationAndScaleFollowTheNodeTransform) {
    Sprite* s = Sprite::create("red.png");
    s->setPosition(100, 100);  // anchored at its centre
    s->setRotation(45);
    scene_->addChild(s);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(255, 0, 0)));
    EXPECT_TRUE(near(at(125, 100), rgba(255, 0, 0)));  // the diamond's point reaches 28 out
    EXPECT_TRUE(near(at(118, 118), rgba(0, 0, 0)));    // the unrotated corner is empty

    s->setRotation(0);
    s->setScale(2, 0.5f);
    draw();
    EXPECT_TRUE(near(at(135, 100), rgba(255, 0, 0)));
    EXPECT_TRUE(near(at(145, 100), rgba(0, 0, 0)));
    EXPECT_TRUE(near(at(100, 108), rgba(255, 0, 0)));
    EXPECT_TRUE(near(at(100, 112), rgba(0, 0, 0)));
}

TEST_F(SpriteDrawTest, TextureRectShowsOnlyItsPartOfTheImage) {
    Sprite* s = place("left_right.png", 0, 0);
    s->setTextureRect(Rect(20, 0, 20, 20));
    draw();
    EXPECT_TRUE(near(at(5, 10), rgba(0, 255, 0)));
    EXPECT_TRUE(near(at(25, 10), rgba(0, 0, 0)));
}

TEST_F(SpriteDrawTest, FrameStretchesTheDesignAreaByExactFit) {
    setFrame(100, 400, kSize, kSize);  // half as wide, twice as tall as the design area
    writeSolid(asset("strip.png"), 100, 50, rgba(255, 0, 0));
    place("strip.png", 0, 0);
    draw();
    ASSERT_EQ(renderer_->width(), 100);
    ASSERT_EQ(renderer_->height(), 400);
    EXPECT_TRUE(near(renderer_->pixel(10, 399), rgba(255, 0, 0)));  // bottom-left device pixel
    EXPECT_TRUE(near(renderer_->pixel(49, 301), rgba(255, 0, 0)));
    EXPECT_TRUE(near(renderer_->pixel(51, 350), rgba(0, 0, 0)));
    EXPECT_TRUE(near(renderer_->pixel(10, 290), rgba(0, 0, 0)));
}

TEST_F(SpriteDrawTest, MissingOrBrokenImagesDrawNothingAndSaySo) {
    place("red.png", 0, 0);
    place("not_in_the_pack.png", 0, 0);
    // A real PNG header (so the size is known) with the image data cut off.
    writeSolid(asset("whole.png"), 40, 40, rgba(0, 255, 0));
    {
        std::ifstream in(asset("whole.png"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(asset("cut.png"), std::ios::binary) << bytes.substr(0, 40);
    }
    Sprite* cut = place("cut.png", 0, 0);
    EXPECT_EQ(cut->getContentSize(), Size(40, 40));
    draw();
    EXPECT_TRUE(near(at(20, 20), rgba(255, 0, 0)));
    EXPECT_TRUE(logged("missing image: not_in_the_pack.png"));
    EXPECT_TRUE(logged("image cut.png could not be read"));
}

TEST_F(SpriteDrawTest, NodesFarOutsideTheFrameAreSkipped) {
    // The game parks unused sprites at 1e8; that must neither show nor upset fixed-point maths.
    place("red.png", 1e8f, 1e8f);
    Sprite* huge = place("red.png", -1e7f, -1e7f);
    huge->setScale(1e6f);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(255, 0, 0)));  // the huge one covers the frame
    huge->removeFromParent();
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(0, 0, 0)));
}

} // namespace

namespace {
using LargeRotatedTest = SpriteDrawTest;
}

// A rotated image covering much of the frame takes a nearest-sampled path of its own; it must blend
// exactly like the general path does for a small one.
TEST_F(LargeRotatedTest, BlendsLikeTheGeneralPath) {
    setFrame(768, 1024, 768, 1024);
    writeSolid(asset("bg.png"), 768, 1024, rgba(255, 0, 0));
    writeSolid(asset("big_green.png"), 900, 900, rgba(0, 255, 0, 128));
    writeSolid(asset("small_green.png"), 40, 40, rgba(0, 255, 0, 128));
    place("bg.png", 0, 0);
    for (std::uint8_t opacity : {std::uint8_t(255), std::uint8_t(128)}) {
        auto* big = Sprite::create("big_green.png");
        big->setPosition(384, 512);
        big->setRotation(30);
        big->setOpacity(opacity);
        scene_->addChild(big);
        auto* small = Sprite::create("small_green.png");
        small->setPosition(700, 60);  // outside the big square's reach
        small->setRotation(30);
        small->setOpacity(opacity);
        scene_->addChild(small);
        draw();
        const Color4B expected = opacity == 255 ? rgba(127, 128, 0) : rgba(191, 64, 0);
        EXPECT_TRUE(near(at(384, 512), expected)) << int(opacity);
        EXPECT_TRUE(near(at(700, 60), expected)) << int(opacity);
        EXPECT_TRUE(near(at(2, 1020), rgba(255, 0, 0))) << "outside the rotated square";
        big->removeFromParent();
        small->removeFromParent();
    }
}

namespace {
using StillScaledTest = SpriteDrawTest;
}

// A large scaled image that stands still is resampled once and copied after (a background on a
// phone's frame); what shows must be what the direct draw shows, frame after frame, and follow
// the image when it moves, fades or changes.
TEST_F(StillScaledTest, DrawsTheSameFromTheKeptCopyAndFollowsAMove) {
    setFrame(300, 300, kSize, kSize);  // every design unit is 1.5 device pixels
    writePng(asset("ground.png"), 100, 100, [](int x, int y) { return x < 50 ? rgba(255, 0, 0) : rgba(0, y < 50 ? 255 : 0, 255, 200); });
    // Mostly transparent, as full-screen art often is: only a block in its middle shows.
    writePng(asset("middle.png"), 120, 120, [](int x, int y) { return x >= 40 && x < 80 && y >= 40 && y < 80 ? rgba(255, 255, 0) : rgba(0, 0, 0, 0); });
    Sprite* ground = place("ground.png", 20, 20);
    place("middle.png", 100, 100, 1);
    std::vector<Color4B> first;
    const Vec2 probes[] = {{30, 30}, {90, 30}, {90, 110}, {69, 69}, {70.5f, 110}, {160, 160}, {190, 190}, {110, 110}};
    for (int frame = 0; frame < 3; ++frame) {
        draw();
        for (std::size_t i = 0; i < std::size(probes); ++i) {
            if (frame == 0)
                first.push_back(at(probes[i].x, probes[i].y));
            else
                EXPECT_TRUE(near(at(probes[i].x, probes[i].y), first[i], 0)) << "frame " << frame << ", probe " << i;
        }
    }
    EXPECT_TRUE(near(at(30, 30), rgba(255, 0, 0)));
    EXPECT_TRUE(near(at(160, 160), rgba(255, 255, 0)));
    EXPECT_TRUE(near(at(190, 190), rgba(0, 0, 0))) << "the transparent border leaves the frame alone";

    ground->setPosition(60, 20);
    draw();
    draw();
    EXPECT_TRUE(near(at(30, 30), rgba(0, 0, 0)));
    EXPECT_TRUE(near(at(70, 30), rgba(255, 0, 0)));
    ground->setOpacity(128);
    draw();
    EXPECT_TRUE(near(at(70, 30), rgba(128, 0, 0)));
    ground->setTexture("middle.png");
    draw();
    draw();
    EXPECT_TRUE(near(at(70, 30), rgba(0, 0, 0)));
}
