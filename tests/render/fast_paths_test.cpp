// The renderer's faster ways to a frame give the general paths' pixels: each case draws the same
// scene with them on and off and compares every pixel (exactly, or within one step per channel
// where only the order of rounding differs).
#include "render_support.h"

#include "blend_row.h"
#include "sample_row.h"
#include "engine/clipping_node.h"
#include "engine/render_texture.h"
#include "engine/ui/scroll_view.h"

#include <cmath>
#include <functional>

#include <array>
#include <pixman.h>
#include <random>
#include <vector>

using namespace zel;
using namespace rendertest;

namespace {

class FastPathsTest : public RenderTest {
protected:
    std::vector<std::uint32_t> frame() const {
        return {renderer_->pixels(), renderer_->pixels() + static_cast<std::size_t>(renderer_->width()) *
                                                               static_cast<std::size_t>(renderer_->height())};
    }
    // The frame with the fast paths, then without; the first is left in `fast`. The fast frame
    // is drawn once more on one thread and once more with its large images' rows shared among
    // helper threads: the same bytes. (The first draw may differ from the next by a rounding
    // step where an image seen a second time is drawn from its scaled copy.)
    std::vector<std::uint32_t> fast, general;
    void drawBoth() {
        renderer_->setFastPaths(true);
        renderer_->setDrawHelpers(3);
        draw();
        fast = frame();
        renderer_->setDrawHelpers(0);
        draw();
        const std::vector<std::uint32_t> alone = frame();
        renderer_->setDrawHelpers(3);
        draw();
        EXPECT_TRUE(frame() == alone) << "the rows shared among four threads differ from those drawn on one";
        renderer_->setFastPaths(false);
        draw();
        general = frame();
        renderer_->setFastPaths(true);
    }
    // Pixels whose channels differ by more than `tolerance`.
    std::size_t differing(int tolerance) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < fast.size(); ++i) {
            for (int sh = 0; sh < 32; sh += 8) {
                const int a = static_cast<int>((fast[i] >> sh) & 0xFF), b = static_cast<int>((general[i] >> sh) & 0xFF);
                if (std::abs(a - b) > tolerance) {
                    ++n;
                    break;
                }
            }
        }
        return n;
    }
    std::size_t lit() const {
        std::size_t n = 0;
        for (std::uint32_t p : fast) n += p != 0xFF000000u;
        return n;
    }
};

// Every row variant gives overPixel's bytes, whatever the lengths, opacities and pixels.
TEST(BlendRow, RowsBlendLikeOnePixelAtATime) {
    std::mt19937 rng(7);
    for (int pass = 0; pass < 10; ++pass) {
        const bool wide = pass < 5;
        const std::uint32_t opacity = std::array<std::uint32_t, 5>{256u, 255u, 128u, 1u, 0u}[static_cast<std::size_t>(pass % 5)];
        render::useWideVectors(wide);
        for (int n : {0, 1, 3, 4, 5, 9, 17, 64}) {
            std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), dst(src.size()), want(src.size());
            for (int i = 0; i < n; ++i) {
                // Premultiplied sources (including opaque and clear ones) over any target.
                const std::uint32_t a = i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : rng() & 0xFF;
                const auto ch = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(rng() % (a + 1)); };
                src[static_cast<std::size_t>(i)] = a << 24 | ch() << 16 | ch() << 8 | ch();
                dst[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(rng());
                want[static_cast<std::size_t>(i)] = render::overPixel(dst[static_cast<std::size_t>(i)], src[static_cast<std::size_t>(i)], opacity);
            }
            render::overRow(dst.data(), src.data(), n, opacity);
            EXPECT_EQ(dst, want) << "opacity " << opacity << ", " << n << " pixels" << (wide ? ", wide" : "");
        }
    }
    render::useWideVectors(true);
}

// Blending through a mask (a clip's) gives pixman's bytes, for images with and without alpha,
// whatever the mask, in every row variant.
TEST(BlendRow, MaskedRowsBlendAsPixmanDoes) {
    std::mt19937 rng(8);
    const int n = 61;
    std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), dst(src.size());
    std::vector<std::uint8_t> mask(src.size());
    for (int i = 0; i < n; ++i) {
        const std::uint32_t a = i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : rng() & 0xFF;
        const auto ch = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(rng() % (a + 1)); };
        src[static_cast<std::size_t>(i)] = a << 24 | ch() << 16 | ch() << 8 | ch();
        dst[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(rng());
        // Runs of empty and full coverage as a clip has, and soft edges between.
        mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i < 9 ? 0 : i < 25 ? 255 : i % 3 ? rng() & 0xFF : 255);
    }
    for (pixman_format_code_t format : {PIXMAN_a8r8g8b8, PIXMAN_x8r8g8b8}) {
        std::vector<std::uint32_t> want = dst, s = src;
        std::vector<std::uint8_t> m(mask.begin(), mask.end());
        m.resize(64);
        pixman_image_t* si = pixman_image_create_bits(format, n, 1, s.data(), n * 4);
        pixman_image_t* mi = pixman_image_create_bits(PIXMAN_a8, n, 1, reinterpret_cast<std::uint32_t*>(m.data()), 64);
        pixman_image_t* di = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, 1, want.data(), n * 4);
        pixman_image_composite32(PIXMAN_OP_OVER, si, mi, di, 0, 0, 0, 0, 0, 0, n, 1);
        for (pixman_image_t* img : {si, mi, di}) pixman_image_unref(img);
        for (bool wide : {true, false}) {
            render::useWideVectors(wide);
            std::vector<std::uint32_t> got = dst;
            render::overMaskRow(got.data(), src.data(), mask.data(), n, format == PIXMAN_x8r8g8b8);
            EXPECT_EQ(got, want) << (format == PIXMAN_x8r8g8b8 ? "without alpha" : "with alpha") << (wide ? ", wide" : "");
        }
    }
    render::useWideVectors(true);
}

// The sampling and blending rows give their one-pixel references' bytes: bilinear rows at any
// step (inside the image, which they do not test), scaled rows for tints and opacities, and
// saturating additive rows, whatever the lengths.
TEST(SampleRow, RowsSampleScaleAndAddLikeOnePixelAtATime) {
    std::mt19937 rng(11);
    const int w = 37, h = 23;
    std::vector<std::uint32_t> image(static_cast<std::size_t>(w + 5) * h);
    for (std::uint32_t& p : image) {
        const std::uint32_t a = rng() % 3 == 0 ? 255 : rng() & 0xFF;
        const auto ch = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(rng() % (a + 1)); };
        p = a << 24 | ch() << 16 | ch() << 8 | ch();
    }
    const render::SampleSource src{image.data(), w + 5, w, h};  // rows wider than the image
    std::uniform_int_distribution<std::int32_t> step(-70000, 70000);
    // With the processor's widest vectors and with the baseline alone.
    for (int trial = 0; trial < 400; ++trial) {
        render::useWideVectors(trial % 2 == 0);
        const int n = 1 + trial / 2 % 40;
        const std::int32_t du = trial % 7 == 0 ? 0 : step(rng), dv = trial % 5 == 0 ? 0 : step(rng) / 3;
        // A start from which all n samples stay inside.
        std::int32_t u = 0, v = 0;
        bool found = false;
        for (int tries = 0; tries < 100 && !found; ++tries) {
            u = static_cast<std::int32_t>(rng() % ((w - 1) << 16));
            v = static_cast<std::int32_t>(rng() % ((h - 1) << 16));
            const std::int64_t lastU = u + static_cast<std::int64_t>(n - 1) * du, lastV = v + static_cast<std::int64_t>(n - 1) * dv;
            found = lastU >= 0 && lastU < (w - 1) << 16 && lastV >= 0 && lastV < (h - 1) << 16;
        }
        if (!found) continue;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(n)), want(row.size());
        render::bilinearRow(src, u, v, du, dv, n, row.data());
        for (int i = 0; i < n; ++i) want[static_cast<std::size_t>(i)] = render::bilinearAt(src, u + i * du, v + i * dv);
        EXPECT_EQ(row, want) << "from " << u << ", " << v << " by " << du << ", " << dv << (trial % 2 ? "" : ", wide");
        // Blended straight into a target: the row scaled and blended.
        const render::RowBlend blend{trial % 3 ? 255u : 200u, trial % 3 ? 255u : 30u, 255, trial % 3 ? 255u : 90u, trial % 4 == 1};
        std::vector<std::uint32_t> target(row.size()), expected(row.size());
        for (std::size_t i = 0; i < target.size(); ++i) expected[i] = target[i] = static_cast<std::uint32_t>(rng());
        if (blend.scales()) render::scaleRow(row.data(), n, blend.a, blend.r, blend.g, blend.b);
        if (blend.add)
            render::addRow(expected.data(), row.data(), n);
        else
            render::overRow(expected.data(), row.data(), n, 256);
        render::bilinearBlendRow(src, u, v, du, dv, n, blend, target.data());
        EXPECT_EQ(target, expected) << "blended from " << u << ", " << v << (trial % 2 ? "" : ", wide");
    }
    render::useWideVectors(true);
    // At the texel centres the samples are the texels; beyond the edges they fade to nothing.
    EXPECT_EQ(render::bilinearAt(src, 3 << 16, 4 << 16), image[4 * (w + 5) + 3]);
    EXPECT_EQ(render::bilinearAt(src, -(1 << 16), 0), 0u);
    EXPECT_EQ(render::bilinearAt(src, 0, h << 16), 0u);
    EXPECT_NE(render::bilinearAt(src, -(1 << 15), 0) >> 24, 0u) << "half a texel out still reaches the edge";

    // Down then across (an axis-aligned scale's two passes): the samples bilinearAt takes there.
    for (int trial = 0; trial < 80; ++trial) {
        render::useWideVectors(trial % 2 == 0);
        const int y = static_cast<int>(rng() % (h - 1));
        const std::int32_t v = (y << 16) | static_cast<std::int32_t>(rng() & 0xFFFF);
        std::vector<std::uint16_t> columns(static_cast<std::size_t>(w + 1) * 4);
        render::verticalRow(&image[static_cast<std::size_t>(y) * (w + 5)], &image[static_cast<std::size_t>(y + 1) * (w + 5)], w,
                            static_cast<std::uint32_t>(v >> 9) & 0x7F, false, columns.data());
        const int n = 1 + trial % 23;
        std::vector<std::int32_t> index(static_cast<std::size_t>(n)), weights(index.size());
        std::vector<std::uint32_t> got(index.size()), want(index.size());
        for (int i = 0; i < n; ++i) {
            const auto u = static_cast<std::int32_t>(rng() % ((w - 1) << 16));
            const std::int32_t dx = (u >> 9) & 0x7F;
            index[static_cast<std::size_t>(i)] = u >> 16;
            weights[static_cast<std::size_t>(i)] = dx << 16 | (128 - dx);
            want[static_cast<std::size_t>(i)] = render::bilinearAt(src, u, v);
        }
        render::horizontalRow(columns.data(), index.data(), weights.data(), n, got.data());
        EXPECT_EQ(got, want) << "row " << y << (trial % 2 ? "" : ", wide");
        const render::RowBlend blend{trial % 3 ? 255u : 150u, 255, trial % 3 ? 255u : 10u, 255, trial % 4 == 1};
        std::vector<std::uint32_t> target(got.size()), expected(got.size());
        for (std::size_t i = 0; i < target.size(); ++i) expected[i] = target[i] = static_cast<std::uint32_t>(rng());
        if (blend.scales()) render::scaleRow(want.data(), n, blend.a, blend.r, blend.g, blend.b);
        if (blend.add)
            render::addRow(expected.data(), want.data(), n);
        else
            render::overRow(expected.data(), want.data(), n, 256);
        render::horizontalBlendRow(columns.data(), index.data(), weights.data(), n, blend, target.data());
        EXPECT_EQ(target, expected) << "blended row " << y << (trial % 2 ? "" : ", wide");
    }
    render::useWideVectors(true);

    for (int pass = 0; pass < 16; ++pass) {
        const bool wide = pass < 8;
        const int n = std::array<int, 8>{0, 1, 3, 4, 5, 9, 17, 64}[static_cast<std::size_t>(pass % 8)];
        render::useWideVectors(wide);
        std::vector<std::uint32_t> px(static_cast<std::size_t>(n)), other(px.size());
        for (std::size_t i = 0; i < px.size(); ++i) {
            px[i] = i % 6 == 0 ? 0u : static_cast<std::uint32_t>(rng());
            other[i] = static_cast<std::uint32_t>(rng());
        }
        for (auto [a, r, g, b] : {std::array<std::uint32_t, 4>{255, 255, 255, 255}, {128, 128, 128, 128}, {204, 30, 200, 0}, {0, 0, 0, 0}}) {
            std::vector<std::uint32_t> got = px, want = px;
            render::scaleRow(got.data(), n, a, r, g, b);
            for (std::uint32_t& p : want)
                p = render::mulByte(p >> 24, a) << 24 | render::mulByte((p >> 16) & 0xFF, r) << 16 |
                    render::mulByte((p >> 8) & 0xFF, g) << 8 | render::mulByte(p & 0xFF, b);
            EXPECT_EQ(got, want) << n << " pixels by " << a << ", " << r << ", " << g << ", " << b << (wide ? ", wide" : "");
        }
        std::vector<std::uint32_t> sum = px, want = px;
        render::addRow(sum.data(), other.data(), n);
        for (std::size_t i = 0; i < want.size(); ++i) {
            std::uint32_t out = 0;
            for (int sh = 0; sh < 32; sh += 8)
                out |= std::min(255u, ((px[i] >> sh) & 0xFF) + ((other[i] >> sh) & 0xFF)) << sh;
            want[i] = out;
        }
        EXPECT_EQ(sum, want) << n << " pixels added" << (wide ? ", wide" : "");
    }
    render::useWideVectors(true);
}

// Small rotated images (a lamp's flame and glow, a fruit in the air) go through bilinear spans of
// their own: at any angle, scale and mirroring, off the frame's edges, from a rectangle of a
// sheet, tinted, faded, drawn over or added, as one pixel and as a sliver, the general path's
// pixels exactly; and clipped by a mask, still the general path's.
TEST_F(FastPathsTest, SmallRotatedImagesGiveTheGeneralPathsPixels) {
    setFrame(1080, 1920, 768, 1024);
    writePng(asset("bg.png"), 768, 1024, [](int x, int y) { return rgba((x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF); });
    writePng(asset("soft.png"), 70, 70, [](int x, int y) {
        const int a = std::clamp(255 - ((x - 35) * (x - 35) + (y - 35) * (y - 35)) / 5, 0, 255);
        return rgba((x * 9) & 0xFF, (y * 11) & 0xFF, 200, a);
    });
    writePng(asset("sheet.png"), 64, 48, [](int x, int y) { return rgba(x * 4, y * 5, (x * y) & 0xFF, (x + y) % 3 ? 255 : 90); });
    writeSolid(asset("dot.png"), 1, 1, rgba(250, 200, 10));
    writeSolid(asset("sliver.png"), 2, 40, rgba(20, 200, 240, 200));
    writeSolid(asset("window.png"), 100, 100, rgba(255, 255, 255));
    place("bg.png", 0, 0);
    std::vector<Sprite*> sprites;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> across(-30, 800), up(-30, 1050), frac(0, 1);
    const char* files[] = {"soft.png", "sheet.png", "dot.png", "sliver.png"};
    for (int i = 0; i < 48; ++i) {
        Sprite* s = Sprite::create(files[i % 4]);
        if (i % 4 == 1) s->setTextureRect(Rect(8, 5, 30, 20));
        s->setPosition(across(rng), up(rng));
        s->setRotation(360 * frac(rng));
        s->setScale((0.4f + 2.5f * frac(rng)) * (i % 6 == 0 ? -1.0f : 1.0f), 0.4f + 2.5f * frac(rng));
        if (i % 3 == 0) s->setOpacity(static_cast<std::uint8_t>(40 + i * 4));
        if (i % 5 == 0) s->setColor({255, static_cast<std::uint8_t>(i * 5), 60});
        if (i % 2 == 0) s->setBlendFunc(BlendFunc::ADDITIVE);
        scene_->addChild(s);
        sprites.push_back(s);
    }
    // Skewed, not only turned: inside a node stretched one way.
    Node* stretched = Node::create();
    stretched->setPosition(400, 600);
    stretched->setScale(2.2f, 0.6f);
    scene_->addChild(stretched);
    for (int i = 0; i < 2; ++i) {
        Sprite* s = Sprite::create(files[i]);
        s->setPosition(40.0f * static_cast<float>(i), 30);
        stretched->addChild(s);
        sprites.push_back(s);
    }
    // Through a clip's mask, partly.
    Sprite* window = Sprite::create("window.png");
    window->setPosition(384, 300);
    window->setRotation(10);
    window->setScale(3, 2);
    ClippingNode* clip = ClippingNode::create(window);
    scene_->addChild(clip);
    for (int i = 0; i < 6; ++i) {
        Sprite* s = Sprite::create("soft.png");
        s->setPosition(250 + 50 * static_cast<float>(i), 300);
        s->setRotation(15.0f * static_cast<float>(i + 1));
        clip->addChild(s);
    }
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        for (Sprite* s : sprites) s->setRotation(s->getRotation() + 7.3f);
        drawBoth();
        EXPECT_EQ(differing(0), 0u);
        EXPECT_GT(lit(), 100000u);
    }
}

// Images scaled anew each frame (a pulsing icon, a sprite growing) and a brush's stamps (scaled,
// tinted, at fractional places, into a render texture) are sampled down and then across by a loop
// of our own: enlarged, shrunk, mirrored, opaque or soft, tinted, faded, drawn over or added, off
// the frame's edges, the general path's pixels exactly. So are still images drawn from their
// scaled copies and stamps on whole pixels, tinted, faded and added by rows of our own.
TEST_F(FastPathsTest, ImagesScaledAnewGiveTheGeneralPathsPixels) {
    setFrame(1080, 1920, 768, 1024);
    writePng(asset("bg.png"), 768, 1024, [](int x, int y) { return rgba((x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF); });
    writePng(asset("soft.png"), 96, 64, [](int x, int y) {
        const int a = std::min({x, y, 95 - x, 63 - y, 8}) * 31;
        return rgba(40 + x * 2, 255 - y * 3, (x * y) & 0xFF, a);
    });
    writePng(asset("photo.png"), 50, 37, [](int x, int y) { return rgba(x * 5, y * 6, (x * y) & 0xFF); });
    writePng(asset("dot.png"), 24, 24, [](int x, int y) {
        const double r = std::hypot(x + 0.5 - 12, y + 0.5 - 12);
        return rgba(255, 255, 255, static_cast<int>(std::clamp((12 - r) * 90, 0.0, 255.0)));
    });
    writeSolid(asset("pixel.png"), 1, 1, rgba(200, 100, 50, 180));
    place("bg.png", 0, 0);
    RenderTexture* canvas = RenderTexture::create(768, 1024);
    canvas->setPosition(384, 512);
    scene_->addChild(canvas);
    Sprite* brush = Sprite::create("dot.png");
    brush->retain();
    brush->setScale(3 * 1080.0f / 768, 3 * 1920.0f / 1024);
    std::vector<Sprite*> sprites;
    const char* files[] = {"soft.png", "photo.png", "dot.png", "pixel.png"};
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> across(-40, 800), up(-40, 1060), frac(0, 1);
    for (int i = 0; i < 32; ++i) {
        Sprite* s = Sprite::create(files[i % 4]);
        s->setPosition(across(rng), up(rng));
        s->setScale((0.3f + 3 * frac(rng)) * (i % 5 == 0 ? -1.0f : 1.0f), (0.3f + 3 * frac(rng)) * (i % 7 == 0 ? -1.0f : 1.0f));
        if (i % 3 == 0) s->setOpacity(static_cast<std::uint8_t>(30 + i * 6));
        if (i % 4 == 2) s->setColor({static_cast<std::uint8_t>(i * 7), 230, 90});
        // (Added at full strength and untinted, a stamp is scaled once onto whole pixels.)
        if (i % 6 == 1) {
            s->setBlendFunc(BlendFunc::ADDITIVE);
            s->setOpacity(250);
        }
        scene_->addChild(s);
        sprites.push_back(s);
    }
    // Still ones, drawn from their scaled copies once seen twice: tinted, faded, added.
    for (int i = 0; i < 6; ++i) {
        Sprite* s = Sprite::create(files[i % 3]);
        s->setPosition(120 + 100 * static_cast<float>(i), 700);
        s->setScale(1.3f + 0.2f * static_cast<float>(i), 0.9f);
        s->setColor({230, static_cast<std::uint8_t>(40 * i), 120});
        if (i % 2) s->setOpacity(170);
        if (i % 3 == 2) s->setBlendFunc(BlendFunc::ADDITIVE);
        scene_->addChild(s);
    }
    const auto frameWith = [&](bool fastPaths, int f) {
        renderer_->setFastPaths(fastPaths);
        canvas->clear(0, 0, 0, 0);
        canvas->begin();
        for (int i = 0; i < 40; ++i) {
            brush->setPosition(200 + 7.3f * static_cast<float>(f) + 0.37f * static_cast<float>(i), 300 + 0.61f * static_cast<float>(i));
            brush->setColor({207, 0, 115});
            brush->visit();
        }
        // And stamps on whole pixels, unscaled: tinted, faded, added.
        const float keepX = brush->getScaleX(), keepY = brush->getScaleY();
        brush->setScale(1);
        for (int i = 0; i < 12; ++i) {
            brush->setPosition(100 + 30 * static_cast<float>(i), 500);
            brush->setColor({static_cast<std::uint8_t>(20 * i), 180, 60});
            brush->setOpacity(i % 2 ? 255 : 120);
            brush->setBlendFunc(i % 3 ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ADDITIVE);
            brush->visit();
        }
        brush->setScale(keepX, keepY);
        brush->setOpacity(255);
        brush->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
        canvas->end();
        draw();
        return frame();
    };
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // Moved by a fraction of a pixel every frame, so no scaled copy is kept.
        for (Sprite* s : sprites) s->setPosition(s->getPosition() + Vec2(0.37f, -0.29f));
        fast = frameWith(true, f);
        general = frameWith(false, f);
        renderer_->setFastPaths(true);
        EXPECT_EQ(differing(0), 0u);
        EXPECT_GT(lit(), 100000u);
    }
    brush->release();
}

// A large rotated image blends only the span of each row its source reaches: at any angle (the
// steps up, down and nil), off any edge, translucent and faded, the pixels of the tested loop.
TEST_F(FastPathsTest, RotatedSpansGiveTheTestedLoopsPixels) {
    setFrame(768, 1024, 768, 1024);
    writePng(asset("bg.png"), 768, 1024, [](int x, int y) { return rgba(x & 0xFF, y & 0xFF, 90); });
    writePng(asset("light.png"), 900, 900, [](int x, int y) {
        return rgba((x * 3) & 0xFF, (y * 5) & 0xFF, (x + y) & 0xFF, (x ^ y) & 0xFF);
    });
    place("bg.png", 0, 0);
    Sprite* light = Sprite::create("light.png");
    scene_->addChild(light);
    struct Case {
        float x, y, rotation;
        std::uint8_t opacity;
    };
    for (const Case& c : {Case{384, 512, 30, 255}, Case{384, 512, 90, 255}, Case{384, 512, 180, 128},
                          Case{384, 512, 270.25f, 200}, Case{100, 900, 137, 255}, Case{700, 80, 359.5f, 60},
                          Case{384.3f, 511.7f, 45, 255}, Case{-200, 512, 12, 255}}) {
        light->setPosition(c.x, c.y);
        light->setRotation(c.rotation);
        light->setOpacity(c.opacity);
        drawBoth();
        EXPECT_EQ(differing(0), 0u) << c.rotation << "° at " << c.x << ", " << c.y;
    }
}

// At a phone's frame every image is scaled. One drawn at the same place and scale frame after
// frame is scaled once and then copied (over the edges of the frame too); moved or scaled anew it
// gets a new copy; a uniform translucent image is drawn from its one pixel. Frame after frame,
// the pixels of the general path.
TEST_F(FastPathsTest, ScaledCopiesAndUniformImagesGiveTheGeneralPathsPixels) {
    setFrame(1080, 1920, 768, 1024);
    writePng(asset("bg.png"), 768, 1024, [](int x, int y) { return rgba((x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF); });
    writePng(asset("soft.png"), 96, 64, [](int x, int y) {
        const int a = std::min({x, y, 95 - x, 63 - y, 8}) * 31;
        return rgba(40 + x * 2, 255 - y * 3, (x * y) & 0xFF, a);
    });
    writeSolid(asset("shade.png"), 768, 1024, rgba(0, 0, 0, 150));
    writePng(asset("sheet.png"), 64, 64, [](int x, int y) { return rgba(x * 4, y * 4, 200, x < 32 ? 255 : 120); });
    place("bg.png", 0, 0);
    std::vector<Sprite*> sprites;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(-40, 800), up(-40, 1060), frac(0, 1);
    for (int i = 0; i < 40; ++i) {
        Sprite* s = Sprite::create(i % 4 == 3 ? "sheet.png" : "soft.png");
        if (i % 4 == 3) s->setTextureRect(Rect(16, 8, 40, 30));
        s->setPosition(across(rng), up(rng));
        s->setScale(0.5f + 2 * frac(rng), 0.5f + 2 * frac(rng));
        if (i % 5 == 0) s->setFlippedX(true);
        if (i % 6 == 0) s->setOpacity(120);
        if (i % 7 == 0) s->setColor({255, 128, 40});
        scene_->addChild(s);
        sprites.push_back(s);
    }
    // An opaque picture shown faded and one tinted (a video frame fading in, a darkened panel).
    for (auto [opacity, tint] : {std::pair{std::uint8_t(150), Color3B::WHITE}, std::pair{std::uint8_t(255), Color3B{200, 120, 90}},
                                 std::pair{std::uint8_t(77), Color3B{90, 200, 255}}}) {
        Sprite* faded = Sprite::create("bg.png");
        faded->setPosition(300 + opacity, 400 + tint.r);
        faded->setScale(0.4f + opacity / 400.0f, 0.6f);
        faded->setOpacity(opacity);
        faded->setColor(tint);
        scene_->addChild(faded);
        sprites.push_back(faded);
    }
    Sprite* shade = Sprite::create("shade.png");
    shade->setPosition(384, 512);
    shade->setScale(1.2f);
    scene_->addChild(shade);
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        if (f == 3)  // moved by whole device pixels (design units of 768 / 1080 and 1024 / 1920)
            for (Sprite* s : sprites) s->setPosition(s->getPosition() + Vec2(768.0f / 1080 * 3, -1024.0f / 1920 * 5));
        if (f == 5)
            for (Sprite* s : sprites) s->setScale(s->getScaleX() * 1.1f, s->getScaleY());
        drawBoth();
        EXPECT_EQ(differing(1), 0u);
        EXPECT_GT(lit(), 100000u);
    }
}

// What an opaque image above wholly covers is not drawn, and the frame is the general path's:
// behind a full-screen background and a panel with rounded corners (its opaque middle covers),
// scaled, flipped and one to one; the large turning light behind the panel skips what the panel
// covers; a stencil under the panel still clips what shows beside it; a faded panel and one
// drawn with an additive blend cover nothing.
TEST_F(FastPathsTest, WhatAnOpaqueImageCoversIsNotDrawn) {
    writePng(asset("bg.png"), 768, 1024, [](int x, int y) { return rgba((x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF); });
    writePng(asset("soft.png"), 96, 64, [](int x, int y) {
        const int a = std::min({x, y, 95 - x, 63 - y, 8}) * 31;
        return rgba(40 + x * 2, 255 - y * 3, (x * y) & 0xFF, a);
    });
    // Rounded corners and a soft rim round an opaque middle.
    writePng(asset("panel.png"), 300, 400, [](int x, int y) {
        const int dx = std::max({0, 20 - x, x - 279}), dy = std::max({0, 20 - y, y - 379});
        const double r = std::sqrt(dx * dx + dy * dy);
        return rgba(200 - y / 4, 180, 60 + x / 3, static_cast<int>(std::clamp((20.5 - r) * 60, 0.0, 255.0)));
    });
    writePng(asset("light.png"), 900, 900, [](int x, int y) { return rgba(x & 0xFF, y & 0xFF, 255, (x / 30 + y / 30) % 2 ? 90 : 0); });
    writeSolid(asset("stencil.png"), 120, 120, rgba(255, 255, 255));
    writeSolid(asset("chip.png"), 6, 6, rgba(255, 0, 0));
    const auto scene = [&](std::uint8_t panelOpacity, BlendFunc panelBlend) {
        restart();
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> across(0, 768), up(0, 1024);
        for (int i = 0; i < 30; ++i) {  // under the background: all covered
            Sprite* s = place("soft.png", across(rng), up(rng));
            if (i % 3 == 0) s->setScale(1.7f, 0.8f);
        }
        place("bg.png", 0, 0);
        Sprite* light = Sprite::create("light.png");
        light->setPosition(384, 512);
        light->setRotation(33);
        scene_->addChild(light);
        for (int i = 0; i < 30; ++i) {  // over the background, some under the panel
            Sprite* s = place("soft.png", 150 + across(rng) / 2, 200 + up(rng) / 2);
            if (i % 4 == 0) s->setFlippedX(true);
            if (i % 5 == 0) s->setScale(0.6f, 1.3f);
        }
        // A clipping node under the panel whose stencil the panel hides: what it clips shows
        // beside the panel.
        Sprite* stencil = Sprite::create("stencil.png");
        stencil->setPosition(200, 500);
        ClippingNode* clip = ClippingNode::create(stencil);
        scene_->addChild(clip);
        Sprite* clipped = Sprite::create("bg.png");
        clipped->setPosition(100, 400);
        clip->addChild(clipped);
        // Hard-edged chips along the panel's edges, from a few pixels inside to a few beyond:
        // one wrongly taken for covered shows.
        for (int i = 0; i <= 24; ++i) {
            const float t = -6 + 0.5f * static_cast<float>(i);
            const float along = static_cast<float>(i) * 14;
            for (Vec2 at : {Vec2{579 - 3 + t, 330 + along}, Vec2{189 + 3 - t, 330 + along}, Vec2{220 + along, 732 - 3 + t},
                            Vec2{220 + along, 292 + 3 - t}}) {
                Sprite* chip = Sprite::create("chip.png");
                chip->setPosition(at);
                scene_->addChild(chip);
            }
        }
        Sprite* panel = Sprite::create("panel.png");
        panel->setPosition(384, 512);
        panel->setScale(1.3f, 1.1f);
        panel->setOpacity(panelOpacity);
        panel->setBlendFunc(panelBlend);
        scene_->addChild(panel);
        Sprite* over = place("soft.png", 350, 500);  // over the panel
        over->setRotation(20);
    };
    for (auto [w, h] : {std::pair{768, 1024}, std::pair{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        scene(255, BlendFunc::ALPHA_PREMULTIPLIED);
        setFrame(w, h, 768, 1024);
        for (int f = 0; f < 3; ++f) {
            drawBoth();
            EXPECT_EQ(differing(1), 0u);
            EXPECT_GT(lit(), 100000u);
        }
        renderer_->setFastPaths(true);
        draw();
        EXPECT_GE(renderer_->coveredLastFrame(), 30u) << "what lies under the background, and the black fill";

        for (auto [opacity, blend] : {std::pair{std::uint8_t(254), BlendFunc::ALPHA_PREMULTIPLIED},
                                      std::pair{std::uint8_t(255), BlendFunc::ADDITIVE}}) {
            scene(opacity, blend);
            setFrame(w, h, 768, 1024);
            drawBoth();
            EXPECT_EQ(differing(1), 0u) << int(opacity);
            EXPECT_GT(lit(), 100000u);
        }
    }
}

// Stencils are drawn into images kept from frame to frame and cleared where they were drawn on:
// nothing of one clip's stencil is left for the next, inverted (which touches every pixel) or not.
TEST_F(FastPathsTest, AStencilLeavesNothingForTheNextClip) {
    writeSolid(asset("red.png"), kSize, kSize, rgba(255, 0, 0));
    writeSolid(asset("square.png"), 40, 40, rgba(255, 255, 255));
    const auto clipAt = [&](float x, float y, bool inverted) {
        Sprite* stencil = Sprite::create("square.png");
        stencil->setPosition(x, y);
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setInverted(inverted);
        Sprite* red = Sprite::create("red.png");
        red->setAnchorPoint({0, 0});
        clip->addChild(red);
        scene_->addChild(clip);
        return clip;
    };
    ClippingNode* first = clipAt(50, 50, true);
    draw();
    EXPECT_TRUE(near(at(50, 50), rgba(0, 0, 0), 0));
    EXPECT_TRUE(near(at(150, 150), rgba(255, 0, 0), 0));
    first->removeFromParent();
    ClippingNode* second = clipAt(50, 50, false);
    clipAt(150, 150, false);
    draw();
    EXPECT_TRUE(near(at(50, 50), rgba(255, 0, 0), 0));
    EXPECT_TRUE(near(at(150, 150), rgba(255, 0, 0), 0));
    EXPECT_TRUE(near(at(150, 50), rgba(0, 0, 0), 0)) << "nothing left of the inverted stencil";
    second->removeFromParent();
    draw();
    EXPECT_TRUE(near(at(50, 50), rgba(0, 0, 0), 0)) << "nothing left of the square that was here";
    EXPECT_TRUE(near(at(150, 150), rgba(255, 0, 0), 0));
}

// A clip's mask is kept from frame to frame while its stencil is drawn the same way (the rangoli's
// page: an inverted clip at a threshold inside a clip to a rectangle, and a scroll view's window
// at a scale where it is no whole-pixel rectangle): what it clips may change, and the stencil
// moving, changing its image or its threshold, or turning over, makes a new mask. What an opaque
// image drawn through a kept mask covers is not drawn below it, and sparse art enlarged over the
// page or through the clip is blended only where it is not clear. Frame after frame, the general
// path's pixels.
TEST_F(FastPathsTest, AClipsMaskIsKeptWhileItsStencilStaysTheSame) {
    setFrame(1080, 1920, 768, 1024);
    writePng(asset("bg.png"), 768, 1024, [](int x, int y) { return rgba((x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF); });
    writePng(asset("mask.png"), 300, 300, [](int x, int y) {
        const double r = std::hypot(x + 0.5 - 150, y + 0.5 - 150);
        return rgba(255, 255, 255, r < 80 ? 255 : r < 120 ? 8 : r < 130 ? 200 : 0);
    });
    writePng(asset("other.png"), 300, 300, [](int x, int y) { return rgba(255, 255, 255, (x / 40 + y / 40) % 2 ? 255 : 0); });
    writePng(asset("soft.png"), 96, 64, [](int x, int y) {
        const int a = std::min({x, y, 95 - x, 63 - y, 8}) * 31;
        return rgba(40 + x * 2, 255 - y * 3, (x * y) & 0xFF, a);
    });
    writeSolid(asset("window.png"), 100, 100, rgba(255, 255, 255));
    place("bg.png", 0, 0);
    Sprite* page = Sprite::create("window.png");
    page->setPosition(384, 512);
    page->setScale(6, 8);
    ClippingNode* outer = ClippingNode::create(page);
    scene_->addChild(outer);
    Sprite* mask = Sprite::create("mask.png");
    mask->setPosition(384, 457);
    ClippingNode* inner = ClippingNode::create(mask);
    inner->setInverted(true);
    inner->setAlphaThreshold(0.05f);
    outer->addChild(inner);
    Sprite* cover = Sprite::create("bg.png");
    cover->setAnchorPoint({0, 0});
    cover->setFlippedX(true);
    inner->addChild(cover);
    Sprite* roaming = Sprite::create("soft.png");
    inner->addChild(roaming);
    // Rings with clear space between (a pattern's lines), enlarged on their nearest texels: over
    // the page, and mirrored through the inverted clip.
    writePng(asset("rings.png"), 300, 300, [](int x, int y) {
        const int r = static_cast<int>(std::hypot(x + 0.5 - 150, y + 0.5 - 150));
        return r % 37 < 4 ? rgba(120, 20, 40, 255) : r % 37 == 4 ? rgba(120, 20, 40, 100) : rgba(0, 0, 0, 0);
    });
    Sprite* lines = Sprite::create("rings.png");
    lines->setPosition(384, 457);
    scene_->addChild(lines, 5);
    Sprite* mirrored = Sprite::create("rings.png");
    mirrored->setPosition(300, 500);
    mirrored->setScale(-1.2f, 1.1f);
    inner->addChild(mirrored);
    // A scroll view's kind of clip: a rectangle of triangles.
    ui::ScrollView* strip = ui::ScrollView::create();
    strip->setPosition(2, 20);
    strip->setContentSize(Size(700, 150));
    scene_->addChild(strip);
    Sprite* thumb = Sprite::create("soft.png");
    strip->addChild(thumb);
    // An opaque one: through the kept window it covers what is below, the page included.
    writePng(asset("photo.png"), 120, 90, [](int x, int y) { return rgba(x * 2, y * 2, (x * y) & 0xFF); });
    Sprite* photo = Sprite::create("photo.png");
    photo->setPosition(300, 80);
    strip->addChild(photo);

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"as it was", [] {}},
        {"again", [] {}},
        {"what the clips show moves", [&] { roaming->setPosition(300, 450); thumb->setPosition(690, 40); }},
        {"the stencil moves", [&] { mask->setPosition(390.5f, 450); }},
        {"the stencil takes another image", [&] { mask->setTexture("other.png"); }},
        {"the threshold changes", [&] { inner->setAlphaThreshold(0.9f); }},
        {"the clip turns over", [&] { inner->setInverted(false); }},
        {"the outer clip narrows", [&] { page->setScale(5, 8); }},
        {"the window moves", [&] { strip->setPosition(12, 30); }},
        {"as it is now", [] {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        drawBoth();
        EXPECT_EQ(differing(0), 0u);
        EXPECT_GT(lit(), 100000u);
    }
}

// Inside a rectangular clip (a scroll view's) the mask lets everything through: what lies wholly
// inside it is drawn as if unclipped, scaled copies and all; what crosses its edge through the
// mask. The general path's pixels either way.
TEST_F(FastPathsTest, InsideARectangularClipTheFasterPathsStayOpen) {
    setFrame(1080, 1920, 768, 1024);
    writePng(asset("soft.png"), 96, 64, [](int x, int y) {
        const int a = std::min({x, y, 95 - x, 63 - y, 8}) * 31;
        return rgba(40 + x * 2, 255 - y * 3, (x * y) & 0xFF, a);
    });
    writePng(asset("photo.png"), 120, 90, [](int x, int y) { return rgba(x * 2, y * 2, (x * y) & 0xFF); });
    writeSolid(asset("window.png"), 100, 100, rgba(255, 255, 255));
    Sprite* window = Sprite::create("window.png");
    window->setPosition(384, 300);
    window->setScale(6.1f, 2.3f);
    ClippingNode* clip = ClippingNode::create(window);
    scene_->addChild(clip);
    for (int i = 0; i < 24; ++i) {
        Sprite* s = Sprite::create(i % 2 ? "soft.png" : "photo.png");
        s->setPosition(90 + static_cast<float>(i % 8) * 85, 200 + static_cast<float>(i / 8) * 95);  // some across the edges
        s->setScale(0.9f + static_cast<float>(i % 3) * 0.2f);
        if (i % 5 == 0) s->setOpacity(140);
        clip->addChild(s);
    }
    for (int f = 0; f < 3; ++f) {
        drawBoth();
        EXPECT_EQ(differing(0), 0u) << "frame " << f;
    }
    EXPECT_GT(lit(), 100000u);
}

} // namespace
