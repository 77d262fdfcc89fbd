// Skeletons on the frame: atlas regions placed by their bones, moving with the animation, slot
// colour and additive slots.
#include "engine/skeleton_node.h"
#include "render_support.h"

#include <fstream>

using namespace zel;
using namespace rendertest;

namespace {

// An arm (red, 40 × 10, its centre 30 units out) turns a quarter about a green base; a blue dot
// on the base adds to what is under it; a yellow tag on the root fades to half.
const char* kArm = R"({
  "format": "zelvora-skeleton", "version": 1, "name": "arm",
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
  "slots": [
    {"name": "base", "bone": "root", "attachment": "base"},
    {"name": "dot", "bone": "root", "attachment": "dot", "blend": "additive"},
    {"name": "arm", "bone": "arm", "attachment": "arm"},
    {"name": "tag", "bone": "root", "attachment": "tag"}
  ],
  "attachments": [
    {"slot": "base", "name": "base", "width": 20, "height": 20},
    {"slot": "dot", "name": "dot", "width": 6, "height": 6},
    {"slot": "arm", "name": "arm", "x": 30, "width": 40, "height": 10},
    {"slot": "tag", "name": "tag", "x": -40, "y": -40, "width": 10, "height": 10}
  ],
  "animations": {
    "Swing": {"duration": 1, "bones": {"arm": {"rotate": [[0, 0], [1, 90]]}},
              "slots": {"tag": {"color": [[0, 1, 1, 1, 1], [1, 1, 1, 1, 0.5]]}}}
  }
})";

// Regions side by side on one page, from its top-left corner.
const char* kArmAtlas = R"({
  "format": "zelvora-atlas", "version": 1,
  "pages": [{"image": "arm_page.png", "width": 96, "height": 24, "regions": [
    {"name": "arm", "x": 0, "y": 0, "width": 40, "height": 10},
    {"name": "base", "x": 40, "y": 0, "width": 20, "height": 20},
    {"name": "dot", "x": 60, "y": 0, "width": 6, "height": 6},
    {"name": "tag", "x": 70, "y": 0, "width": 10, "height": 10}]}]
})";

class SkeletonDrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writePng(asset("arm_page.png"), 96, 24, [](int x, int y) {
            if (x < 40) return y < 10 ? rgba(255, 0, 0) : rgba(255, 255, 255);
            if (x < 60) return rgba(0, 255, 0);
            if (x < 66) return y < 6 ? rgba(0, 0, 255) : rgba(255, 255, 255);
            if (x < 70) return rgba(255, 255, 255);
            return y < 10 ? rgba(255, 255, 0) : rgba(255, 255, 255);
        });
        std::ofstream(asset("arm.json")) << kArm;
        std::ofstream(asset("arm.atlas")) << kArmAtlas;
    }
    SkeletonAnimation* arm() {
        SkeletonAnimation* sk = SkeletonAnimation::createWithJsonFile("arm.json", "arm.atlas");
        sk->setPosition(100, 100);
        scene_->addChild(sk);
        return sk;
    }
};

TEST_F(SkeletonDrawTest, PixelsFollowTheBoneAsTheAnimationMovesIt) {
    SkeletonAnimation* sk = arm();
    ASSERT_TRUE(sk->setAnimation(0, "Swing", false));
    draw();
    const Color4B black = rgba(0, 0, 0), red = rgba(255, 0, 0);
    EXPECT_TRUE(near(at(130, 100), red));   // the arm points right
    EXPECT_TRUE(near(at(100, 130), black));
    EXPECT_TRUE(near(at(100, 100), rgba(0, 255, 255)));  // blue added to the green base
    EXPECT_TRUE(near(at(107, 107), rgba(0, 255, 0)));
    EXPECT_TRUE(near(at(60, 60), rgba(255, 255, 0)));
    frames(60);
    draw();
    EXPECT_TRUE(near(at(130, 100), black));  // and now up
    EXPECT_TRUE(near(at(100, 130), red));
    EXPECT_TRUE(near(at(100, 100), rgba(0, 255, 255)));
    EXPECT_TRUE(near(at(60, 60), rgba(128, 128, 0)));  // the slot's alpha went to a half
}

TEST_F(SkeletonDrawTest, NodeColourOpacityAndScaleApplyToTheWholeSkeleton) {
    SkeletonAnimation* sk = arm();
    sk->setColor({255, 0, 255});
    sk->setOpacity(128);
    sk->setScale(2);
    draw();
    EXPECT_TRUE(near(at(160, 100), rgba(128, 0, 0)));   // the arm reaches twice as far
    EXPECT_TRUE(near(at(115, 115), rgba(0, 0, 0)));     // the green base loses its green to the tint
    sk->setScale(0);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(0, 0, 0)));
}

} // namespace
