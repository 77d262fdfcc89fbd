// Large images stretched over a frame of another size are resampled once and copied after: every
// pixel stays what filtering it afresh gives, for pictures, for stencils with an alpha threshold,
// for an image moved by whole pixels and for one whose scale changes.
#include "render_support.h"

#include "engine/clipping_node.h"

#include <cmath>
#include <vector>

using namespace zel;
using namespace rendertest;

namespace {

class ScaledCopyTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Design 200 × 200 on a 500 × 400 frame: every image is scaled, the picture to 450 × 320.
        setFrame(500, 400, kSize, kSize);
        // Soft colours and a soft-edged disc, so a sample in the wrong place shows.
        writePng(asset("picture.png"), 180, 160, [](int x, int y) {
            const double r = std::hypot(x - 90.0, y - 80.0);
            const auto a = static_cast<std::uint8_t>(std::clamp(255.0 * (75 - r) / 12, 0.0, 255.0));
            return rgba(static_cast<std::uint8_t>(x * 255 / 179), static_cast<std::uint8_t>(y * 255 / 159), 90, a);
        });
        writeSolid(asset("paint.png"), kSize, kSize, rgba(200, 30, 60));
    }

    std::vector<Color4B> frame() {
        draw();
        std::vector<Color4B> out;
        for (int y = 0; y < renderer_->height(); ++y)
            for (int x = 0; x < renderer_->width(); ++x) out.push_back(renderer_->pixel(x, y));
        return out;
    }
    // What a renderer that has never drawn the scene makes of it.
    std::vector<Color4B> fresh() {
        renderer_ = std::make_unique<SoftwareRenderer>();
        return frame();
    }
    static int differing(const std::vector<Color4B>& a, const std::vector<Color4B>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += !(a[i] == b[i]);
        return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }
};

TEST_F(ScaledCopyTest, APictureDrawnAgainFromItsCopyLooksTheSameAlsoMovedByWholePixels) {
    Sprite* picture = Sprite::create("picture.png");
    picture->setPosition(97.25f, 104.3f);
    scene_->addChild(picture);
    const auto first = frame();
    frame();  // the copy is made
    EXPECT_EQ(differing(frame(), first), 0);

    // One design unit is 2.5 by 2 device pixels: moved by whole device pixels it reuses the copy,
    // and still matches a renderer drawing it for the first time.
    picture->setPosition(97.25f + 8, 104.3f - 18);
    const auto moved = frame();
    EXPECT_EQ(differing(moved, fresh()), 0);
    EXPECT_GT(differing(moved, first), 1000);
}

TEST_F(ScaledCopyTest, AThresholdStencilFromTheCopyClipsTheSame) {
    Sprite* stencil = Sprite::create("picture.png");
    stencil->setPosition(100, 100);
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.5f);
    clip->setInverted(true);
    Sprite* paint = Sprite::create("paint.png");
    paint->setAnchorPoint({0, 0});
    clip->addChild(paint);
    scene_->addChild(clip);
    // The picture itself beside the clip, as the rangoli's mask lies beside its stencil copy.
    Sprite* picture = Sprite::create("picture.png");
    picture->setPosition(100, 100);
    picture->setOpacity(100);
    scene_->addChild(picture);
    const auto first = frame();
    frame();
    EXPECT_EQ(differing(frame(), first), 0);
    EXPECT_EQ(differing(frame(), fresh()), 0);
}

TEST_F(ScaledCopyTest, AnImageWhoseScaleChangesEveryFrameIsFilteredEachTime) {
    Sprite* picture = Sprite::create("picture.png");
    picture->setPosition(100, 100);
    scene_->addChild(picture);
    for (int i = 0; i < 5; ++i) {
        picture->setScale(1.0f + 0.01f * static_cast<float>(i));
        const auto now = frame();
        EXPECT_EQ(differing(now, fresh()), 0) << i;
    }
}

} // namespace
