// Full-screen art stretched over a device frame of another size: large scaled images are sampled
// nearest, and a mostly transparent overlay (a backdrop whose sky is left out) is drawn only where
// it has pixels, with the same result as drawing all of it.
#include "render_support.h"

using namespace rendertest;
using zel::Color4B;
using zel::Sprite;

namespace {

class LargeImageTest : public RenderTest {
protected:
    // Design 768 × 1024 on a 1080 × 1920 frame: every image is stretched by 1.406 × 1.875.
    void SetUp() override {
        RenderTest::SetUp();
        setFrame(1080, 1920, 768, 1024);
        writeSolid(asset("bg.png"), 768, 1024, rgba(255, 0, 0));
        // Transparent but for a block in the lower part: blue on the left, yellow on the right.
        writePng(asset("overlay.png"), 768, 1024, [](int x, int y) {
            if (y < 700 || y >= 1000 || x < 100 || x >= 668) return rgba(0, 0, 0, 0);
            return x < 384 ? rgba(0, 0, 255) : rgba(255, 255, 0);
        });
        place("bg.png", 0, 0);
    }
};

TEST_F(LargeImageTest, AStretchedOverlayShowsItsPixelsSharpAndLeavesTheRestAlone) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "upright");
        Sprite* overlay = place("overlay.png", 0, 0);
        overlay->setFlippedY(flipped);
        draw();
        // Design rows 24..324 from the bottom (upright) or from the top (flipped).
        const float lowY = flipped ? 1024 - 24 - 150 : 24 + 150;
        const float emptyY = flipped ? 200 : 800;
        EXPECT_TRUE(near(at(200, lowY), rgba(0, 0, 255), 0));
        EXPECT_TRUE(near(at(500, lowY), rgba(255, 255, 0), 0));
        EXPECT_TRUE(near(at(50, lowY), rgba(255, 0, 0), 0)) << "left of the block";
        EXPECT_TRUE(near(at(384, emptyY), rgba(255, 0, 0), 0)) << "the transparent part";
        // Nearest sampling: across the colour boundary every device pixel is one colour or the
        // other, never a blend.
        const int row = static_cast<int>(1920 - lowY * 1920 / 1024);
        for (int x = 520; x < 560; ++x) {
            const Color4B c = renderer_->pixel(x, row);
            EXPECT_TRUE(near(c, rgba(0, 0, 255), 0) || near(c, rgba(255, 255, 0), 0)) << x;
        }
        overlay->removeFromParent();
    }
}

} // namespace
