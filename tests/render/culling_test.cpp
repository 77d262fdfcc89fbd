// What cannot show is skipped, and that never changes a pixel: images wholly outside the frame are
// not even looked up, and of the others only the part their content can reach is blended.
// Sprites scattered across and beyond every edge (placed at fractions of a pixel, scaled, rotated,
// flipped, some mostly transparent margin, inside a moved and scaled strip and a clipping node)
// draw the same frame with this on and off.
#include "render_support.h"

#include "engine/clipping_node.h"

#include <fstream>
#include <random>
#include <vector>

using namespace zel;
using namespace rendertest;

namespace {

class CullingTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Soft edges and a gradient, so a pixel's worth of shift would show.
        writePng(asset("soft.png"), 24, 16, [](int x, int y) {
            const int a = std::min({x, y, 23 - x, 15 - y, 3}) * 85;
            return rgba(40 + x * 9, 255 - y * 12, 128, a);
        });
        // Content in the middle only, the rest transparent margin.
        writePng(asset("margin.png"), 40, 32, [](int x, int y) {
            return x >= 10 && x < 28 && y >= 6 && y < 20 ? rgba(255, 200 - x * 4, y * 10, 90 + x * 5) : rgba(0, 0, 0, 0);
        });
        writeSolid(asset("clear.png"), 30, 30, rgba(0, 0, 0, 0));
        writeSolid(asset("stencil.png"), 60, 60, rgba(255, 255, 255));
    }

    // Hundreds of sprites around the frame, most of them within a few pixels of an edge.
    void scatter(std::uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> edge(-6, 6), across(-40, kSize + 40), frac(0, 1);
        std::uniform_int_distribution<int> side(0, 4), kind(0, 4), image(0, 6);
        auto add = [&](Node* parent) {
            const int which = image(rng);
            Sprite* s = Sprite::create(which < 4 ? "soft.png" : which < 6 ? "margin.png" : "clear.png");
            const float along = across(rng);
            const float off = edge(rng) + (side(rng) % 2 ? 12.0f : -12.0f) + frac(rng);
            switch (side(rng)) {
            case 4: s->setPosition(along, across(rng)); break;  // anywhere
            case 0: s->setPosition(off, along); break;
            case 1: s->setPosition(kSize + off, along); break;
            case 2: s->setPosition(along, off); break;
            default: s->setPosition(along, kSize + off); break;
            }
            switch (kind(rng)) {
            case 1: s->setScale(1.5f + frac(rng), 0.5f + frac(rng)); break;
            case 2: s->setRotation(360 * frac(rng)); break;
            case 3: s->setFlippedX(true); s->setFlippedY(frac(rng) < 0.5f); break;
            case 4: s->setOpacity(static_cast<std::uint8_t>(100 + 100 * frac(rng))); break;
            default: break;
            }
            parent->addChild(s);
        };
        for (int i = 0; i < 300; ++i) add(scene_);
        // A strip moved and stretched, as a dragged thumbnail strip is.
        Node* strip = Node::create();
        strip->setPosition(-3.25f, 1.5f);
        strip->setScale(1.1f, 0.9f);
        scene_->addChild(strip);
        for (int i = 0; i < 150; ++i) add(strip);
        // A clipping node whose stencil hangs over the corner: what it clips is culled as well.
        Sprite* stencil = Sprite::create("stencil.png");
        stencil->setPosition(4, 4);
        ClippingNode* clip = ClippingNode::create(stencil);
        scene_->addChild(clip);
        for (int i = 0; i < 60; ++i) add(clip);
    }

    std::vector<std::uint32_t> frame() const {
        return {renderer_->pixels(), renderer_->pixels() + static_cast<std::size_t>(renderer_->width()) *
                                                               static_cast<std::size_t>(renderer_->height())};
    }
};

TEST_F(CullingTest, CullingChangesNoPixelAtAnyFrameSize) {
    // One to one, then stretched unevenly (as a phone stretches the design area).
    for (auto [w, h] : {std::pair{kSize, kSize}, std::pair{317, 143}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            restart();
            setFrame(w, h, kSize, kSize);
            scatter(seed);
            // Each frame drawn from scratch: the second would otherwise reuse resampled copies made by
            // the first and compare those instead.
            renderer_->clearCaches();
            renderer_->setCulling(true);
            draw();
            const std::vector<std::uint32_t> culled = frame();
            EXPECT_GT(renderer_->culledLastFrame(), 100u) << "most of them lie beyond an edge";
            renderer_->clearCaches();
            renderer_->setCulling(false);
            draw();
            EXPECT_EQ(renderer_->culledLastFrame(), 0u);
            const std::vector<std::uint32_t> all = frame();
            ASSERT_EQ(culled.size(), all.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < all.size(); ++i) differing += culled[i] != all[i];
            EXPECT_EQ(differing, 0u) << "seed " << seed;
            std::size_t lit = 0;
            for (std::uint32_t p : all) lit += p != 0xFF000000u;
            EXPECT_GT(lit, 1000u) << "the edges are drawn on";
        }
    }
}

TEST_F(CullingTest, AnImageOffTheFrameIsNotEvenRead) {
    // A PNG whose header is whole (the size is known) but whose data is cut off: reading it
    // says so in the log, which shows whether the renderer looked it up.
    writeSolid(asset("whole.png"), 40, 40, rgba(0, 255, 0));
    {
        std::ifstream in(asset("whole.png"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(asset("cut.png"), std::ios::binary) << bytes.substr(0, 40);
    }
    Sprite* cut = place("cut.png", -43, 20);  // 3 points beyond the left edge
    draw();
    EXPECT_EQ(renderer_->culledLastFrame(), 1u);
    EXPECT_FALSE(logged("image cut.png could not be read"));
    cut->setPosition(-39, 20);  // one point of it on the frame
    draw();
    EXPECT_EQ(renderer_->culledLastFrame(), 0u);
    EXPECT_TRUE(logged("image cut.png could not be read"));
}

} // namespace
