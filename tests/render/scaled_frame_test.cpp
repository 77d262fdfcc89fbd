// A device frame larger than the design area: scaled images that stay put are drawn from copies
// resampled once, and rectangular clips are filled without the rasteriser; both must show what
// drawing them afresh shows.
#include "engine/ui/scroll_view.h"
#include "render_support.h"

#include <vector>

using namespace zel;
using namespace rendertest;

namespace {

class ScaledFrameTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Design 200 × 200 stretched over 290 × 345 pixels: every image is scaled, by uneven factors.
        setFrame(290, 345, kSize, kSize);
        writePng(asset("stripes.png"), 40, 30, [](int x, int y) {
            return (x / 5 + y / 5) % 2 ? rgba(250, 40, 40, 255) : rgba(40, 40, 250, 160);
        });
    }
    std::vector<std::uint32_t> frame() const {
        return std::vector<std::uint32_t>(renderer_->pixels(), renderer_->pixels() + renderer_->width() * renderer_->height());
    }
    static int worstChannelDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)));
        return worst;
    }
};

TEST_F(ScaledFrameTest, AStillScaledImageLooksTheSameFromItsCopy) {
    Sprite* s = place("stripes.png", 23.3f, 41.7f);
    s->setScale(1.7f, 2.3f);
    s->setOpacity(200);
    draw();
    const auto first = frame();  // sampled afresh
    draw();
    draw();  // from the copy made on the second frame
    EXPECT_LE(worstChannelDifference(first, frame()), 1);

    // Moved, it is drawn at its new place, not from the old copy.
    s->setPosition(100, 20);
    draw();
    const auto moved = frame();
    EXPECT_TRUE(near(at(30, 50), rgba(0, 0, 0)));
    draw();
    EXPECT_LE(worstChannelDifference(moved, frame()), 1);
    // And so when its image changes under the same placement.
    writePng(asset("green.png"), 40, 30, [](int, int) { return rgba(0, 255, 0); });
    s->setTexture("green.png");
    draw();
    draw();
    EXPECT_TRUE(near(at(130, 50), rgba(0, 200, 0)));  // at its opacity of 200
}

TEST_F(ScaledFrameTest, ARectangularClipCoversItsPixelsByTheirShare) {
    writeSolid(asset("white.png"), 200, 200, rgba(255, 255, 255));
    ui::ScrollView* view = ui::ScrollView::create();
    view->setPosition(10.3f, 20.6f);
    view->setContentSize(Size(101.1f, 57.7f));
    view->setInnerContainerSize(Size(101.1f, 57.7f));
    view->setScrollBarOpacity(0);
    scene_->addChild(view);
    Sprite* white = Sprite::create("white.png");
    white->setAnchorPoint({0, 0});
    white->setPosition(-50, -50);
    view->addChild(white);
    draw();
    // Inside the window white, outside black, and along its edges partly white by how much of
    // each pixel the window covers.
    EXPECT_TRUE(near(at(60, 50), rgba(255, 255, 255)));
    EXPECT_TRUE(near(at(5, 50), rgba(0, 0, 0)));
    EXPECT_TRUE(near(at(60, 80), rgba(0, 0, 0)));
    const double left = 10.3 * 290 / 200.0;  // device x of the window's left edge
    const int column = static_cast<int>(left);
    const int row = renderer_->height() / 2 + 60;
    const double expected = (column + 1 - left) * 255;
    EXPECT_NEAR(renderer_->pixel(column, row).r, expected, 4) << "column " << column;
    EXPECT_EQ(renderer_->pixel(column - 1, row).r, 0);
    EXPECT_EQ(renderer_->pixel(column + 1, row).r, 255);
}

} // namespace
