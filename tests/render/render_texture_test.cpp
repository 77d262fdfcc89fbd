// Render textures: painting stamps and snapshots into them when the game asks, the erase brush,
// and what they keep without a drawing backend.
#include "render_support.h"

#include "engine/render_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace zel;
using namespace rendertest;

namespace {

class RenderTextureTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writeSolid(asset("dot.png"), 10, 10, rgba(255, 255, 255));
        writeSolid(asset("soft_dot.png"), 10, 10, rgba(255, 255, 255, 128));
        writeSolid(asset("red.png"), 20, 20, rgba(255, 0, 0));
        writeSolid(asset("floor.png"), kSize, kSize, rgba(0, 0, 255));
    }

    // A window-sized texture at the window centre, as the game makes them.
    RenderTexture* windowTexture() {
        RenderTexture* rt = RenderTexture::create(kSize, kSize);
        rt->setPosition(kSize / 2.0f, kSize / 2.0f);
        scene_->addChild(rt, 1);
        return rt;
    }

    // An erasing stamp at a window point, drawn and thrown away, as the spa's brush does.
    void erase(RenderTexture* rt, const std::string& file, Vec2 at) {
        rt->begin();
        Sprite* stamp = Sprite::create(file);
        stamp->setScale(2);
        stamp->setBlendFunc(BlendFunc::ERASE);
        stamp->setPosition(at);
        stamp->visit();
        rt->end();
    }
};

TEST_F(RenderTextureTest, EraseBrushCutsAHoleThatShowsWhatIsBelow) {
    place("floor.png", 0, 0, -1);
    RenderTexture* rt = windowTexture();
    rt->clear(1, 1, 1, 1);
    erase(rt, "dot.png", {50, 50});
    erase(rt, "soft_dot.png", {150, 150});

    // In the texture: world (x, y) is pixel (x, height − y).
    EXPECT_TRUE(near(rt->getImage().pixel(50, 150), rgba(0, 0, 0, 0)));
    EXPECT_TRUE(near(rt->getImage().pixel(150, 50), rgba(127, 127, 127, 127)));  // half erased
    EXPECT_TRUE(near(rt->getImage().pixel(100, 100), rgba(255, 255, 255)));
    EXPECT_EQ(rt->getDrawCount(), 2u);

    draw();
    EXPECT_TRUE(near(at(50, 50), rgba(0, 0, 255)));     // the floor through the hole
    EXPECT_TRUE(near(at(41, 41), rgba(0, 0, 255)));     // the stamp is 20 wide, scale 2
    EXPECT_TRUE(near(at(38, 50), rgba(255, 255, 255)));
    EXPECT_TRUE(near(at(150, 150), rgba(127, 127, 255)));
    EXPECT_TRUE(near(at(100, 100), rgba(255, 255, 255)));

    rt->clear(0, 0, 0, 0);
    EXPECT_EQ(rt->getDrawCount(), 0u);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(0, 0, 255)));
}

TEST_F(RenderTextureTest, ScaledEraseStampsLandOnWholePixelsAtAnyPlaceAndMirror) {
    RenderTexture* rt = windowTexture();
    rt->clear(1, 1, 1, 1);
    // Between pixels, as a brush stroke places them: the hole is the stamp's 20 pixels, snapped.
    erase(rt, "dot.png", {50.3f, 50.6f});
    const PixelImage& img = rt->getImage();
    auto world = [&](int x, int y) { return img.pixel(x, kSize - 1 - y); };
    EXPECT_TRUE(near(world(41, 41), rgba(0, 0, 0, 0)));
    EXPECT_TRUE(near(world(59, 59), rgba(0, 0, 0, 0)));
    EXPECT_TRUE(near(world(38, 50), rgba(255, 255, 255)));
    EXPECT_TRUE(near(world(63, 50), rgba(255, 255, 255)));

    // The same stamp again, mirrored, at another place: one scaled copy serves both.
    rt->begin();
    Sprite* stamp = Sprite::create("dot.png");
    stamp->setScale(-2, 2);
    stamp->setBlendFunc(BlendFunc::ERASE);
    stamp->setPosition(150, 150);
    stamp->visit();
    rt->end();
    EXPECT_TRUE(near(world(141, 141), rgba(0, 0, 0, 0)));
    EXPECT_TRUE(near(world(158, 158), rgba(0, 0, 0, 0)));
    EXPECT_TRUE(near(world(138, 150), rgba(255, 255, 255)));
}

TEST_F(RenderTextureTest, SnapshotDrawsASubtreeWithItsOwnTransformButNotItsParents) {
    // The screen is scaled and faded; the snapshot of its layer is not.
    Node* screen = Node::create();
    screen->setScale(0.5f);
    screen->setOpacity(100);
    scene_->addChild(screen);
    Node* layer = Node::create();
    layer->setPosition(10, 0);
    screen->addChild(layer);
    Sprite* a = Sprite::create("red.png");
    a->setAnchorPoint({0, 0});
    a->setPosition(20, 20);
    layer->addChild(a);
    Sprite* b = Sprite::create("dot.png");
    b->setAnchorPoint({0, 0});
    b->setPosition(25, 25);
    layer->addChild(b, -1);  // under `a`
    Sprite* hidden = Sprite::create("dot.png");
    hidden->setAnchorPoint({0, 0});
    hidden->setPosition(100, 100);
    hidden->setVisible(false);
    layer->addChild(hidden);

    RenderTexture* rt = RenderTexture::create(kSize, kSize);
    rt->begin();
    layer->visit();
    rt->end();

    const PixelImage& img = rt->getImage();
    auto world = [&](int x, int y) { return img.pixel(x, kSize - 1 - y); };
    EXPECT_TRUE(near(world(10 + 20 + 2, 20 + 2), rgba(255, 0, 0)));   // layer offset, no parent scale
    EXPECT_TRUE(near(world(10 + 20 + 7, 20 + 7), rgba(255, 0, 0)));   // `a` covers `b`
    EXPECT_TRUE(near(world(10 + 20 + 25, 20 + 2), rgba(0, 0, 0, 0)));
    EXPECT_TRUE(near(world(115, 115), rgba(0, 0, 0, 0)));              // invisible nodes stay out

    // The layer's own scale does apply.
    layer->setScale(2);
    rt->clear(0, 0, 0, 0);
    rt->begin();
    layer->visit();
    rt->end();
    EXPECT_TRUE(near(world(10 + 40 + 2, 40 + 2), rgba(255, 0, 0)));
    EXPECT_TRUE(near(world(10 + 40 + 38, 40 + 38), rgba(255, 0, 0)));
}

TEST_F(RenderTextureTest, VisitOutsideBeginAndEndDrawsNothingAndNestingDrawsIntoTheInnermost) {
    RenderTexture* outer = RenderTexture::create(50, 50);
    RenderTexture* inner = RenderTexture::create(50, 50);
    Sprite* s = Sprite::create("red.png");
    s->setPosition(25, 25);
    s->visit();
    EXPECT_EQ(outer->getDrawCount() + inner->getDrawCount(), 0u);

    outer->begin();
    inner->begin();
    s->visit();
    inner->end();
    s->setPosition(5, 5);
    s->visit();
    outer->end();
    EXPECT_TRUE(near(inner->getImage().pixel(25, 25), rgba(255, 0, 0)));
    EXPECT_TRUE(near(inner->getImage().pixel(2, 47), rgba(0, 0, 0, 0)));
    EXPECT_TRUE(near(outer->getImage().pixel(2, 47), rgba(255, 0, 0)));
    EXPECT_TRUE(near(outer->getImage().pixel(25, 25), rgba(0, 0, 0, 0)));
    EXPECT_FALSE(outer->isDrawing());

    outer->end();
    EXPECT_TRUE(logged("render texture end() without begin()"));
}

TEST_F(RenderTextureTest, ATextureInsideTheSnapshottedTreeIsNotDrawnIntoItself) {
    Node* layer = Node::create();
    scene_->addChild(layer);
    RenderTexture* rt = RenderTexture::create(kSize, kSize);
    rt->setPosition(kSize / 2.0f, kSize / 2.0f);
    layer->addChild(rt);
    rt->clear(0, 1, 0, 1);
    Sprite* s = Sprite::create("red.png");
    s->setAnchorPoint({0, 0});
    layer->addChild(s);

    rt->begin();
    layer->visit();
    rt->end();
    EXPECT_TRUE(near(rt->getImage().pixel(5, kSize - 5), rgba(255, 0, 0)));
    EXPECT_TRUE(near(rt->getImage().pixel(100, 100), rgba(0, 255, 0)));
}

// DST_COLOR / ONE_MINUS_SRC_ALPHA has no pixman operator, so it takes the per-pixel path; only a
// stamp that is itself translucent tells its source alpha from the destination's.
TEST_F(RenderTextureTest, ATranslucentStampThroughThePerPixelPathFollowsTheBlendFormula) {
    // Four quadrants of different colours and alphas, in straight alpha as an artist paints them.
    const Color4B quadrant[4] = {rgba(200, 100, 50, 128), rgba(50, 220, 120, 64), rgba(255, 255, 255, 192),
                                 rgba(10, 40, 250, 32)};
    constexpr int kStamp = 20;
    writePng(asset("glass.png"), kStamp, kStamp,
             [&](int x, int y) { return quadrant[(y < kStamp / 2 ? 0 : 2) + (x < kStamp / 2 ? 0 : 1)]; });
    const BlendFunc tinted{BlendFactor::DST_COLOR, BlendFactor::ONE_MINUS_SRC_ALPHA};

    struct Base {
        const char* what;
        float r, g, b, a;
    };
    for (const Base& base : {Base{"an opaque base", 0.2f, 0.6f, 0.9f, 1.0f}, Base{"a translucent base", 0.8f, 0.4f, 0.2f, 0.5f}}) {
        SCOPED_TRACE(base.what);
        scene_->removeAllChildren();
        RenderTexture* rt = windowTexture();
        rt->clear(base.r, base.g, base.b, base.a);
        const Color4B d = rt->getImage().pixel(0, 0);  // premultiplied
        ASSERT_EQ(d.a, base.a >= 1 ? 255 : 128);

        rt->begin();
        Sprite* stamp = Sprite::create("glass.png");
        stamp->setAnchorPoint({0, 0});
        stamp->setPosition(60, 60);
        stamp->setBlendFunc(tinted);
        stamp->visit();
        rt->end();

        // World (x, y) is texture pixel (x, height − y); the stamp covers x 60..79, rows 120..139.
        for (int y = 115; y < 145; ++y)
            for (int x = 55; x < 85; ++x) {
                const bool inside = x >= 60 && x < 80 && y >= 120 && y < 140;
                Color4B want = d;
                if (inside) {
                    // Image row 0 is its top, which lands on texture row 120.
                    const Color4B c = quadrant[(y - 120 < kStamp / 2 ? 0 : 2) + (x - 60 < kStamp / 2 ? 0 : 1)];
                    const double sa = c.a / 255.0;
                    const double s[4] = {c.r / 255.0 * sa, c.g / 255.0 * sa, c.b / 255.0 * sa, sa};
                    const double dst[4] = {d.r / 255.0, d.g / 255.0, d.b / 255.0, d.a / 255.0};
                    std::uint8_t out[4];
                    for (int ch = 0; ch < 4; ++ch) {
                        // source × destination colour + destination × (1 − source alpha)
                        const double v = s[ch] * dst[ch] + dst[ch] * (1 - sa);
                        out[ch] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
                    }
                    want = rgba(out[0], out[1], out[2], out[3]);
                }
                const Color4B got = rt->getImage().pixel(x, y);
                ASSERT_TRUE(near(got, want, 2)) << "pixel " << x << ", " << y << (inside ? " (stamped)" : " (beside)");
            }
    }
}

TEST_F(RenderTextureTest, WithoutABackendTheTextureKeepsItsLogicalState) {
    renderer_.reset();  // uninstalls the painter
    ASSERT_EQ(RenderTexture::painter(), nullptr);
    RenderTexture* rt = RenderTexture::create(kSize, kSize);
    EXPECT_EQ(rt->getContentSize(), Size(kSize, kSize));
    EXPECT_EQ(rt->getSprite()->getContentSize(), Size(kSize, kSize));
    rt->clear(1, 0, 0, 0.5f);
    EXPECT_TRUE(near(rt->getImage().pixel(3, 3), rgba(128, 0, 0, 128)));
    erase(rt, "dot.png", {50, 50});
    erase(rt, "dot.png", {60, 50});
    EXPECT_EQ(rt->getDrawCount(), 2u);
    EXPECT_TRUE(near(rt->getImage().pixel(50, 150), rgba(128, 0, 0, 128)));  // nothing could paint

    RenderTexture* empty = RenderTexture::create(0, 120);
    EXPECT_EQ(empty->getImage().width(), 0);
    EXPECT_TRUE(logged("sizes must be positive"));
    empty->clear(1, 1, 1, 1);  // harmless
}

} // namespace
