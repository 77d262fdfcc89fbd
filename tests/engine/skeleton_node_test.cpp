// The skeleton node on running frames: the track (keys, steps, loops), what it asks the drawing
// context to draw, its box, and files that are missing or broken.
#include "engine/skeleton_node.h"

#include "engine/draw.h"
#include "test_support.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>

namespace {

using namespace zel;
using zeltest::EngineTest;
namespace fs = std::filesystem;

// A wheel: an arm that turns about the root carries a 10 × 10 marker 100 units out; a lamp slot
// whose image steps from "lit" to "dim" and whose colour fades; a glow laid on additively.
const char* kWheel = R"({
  "format": "zelvora-skeleton", "version": 1, "name": "wheel",
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
  "slots": [
    {"name": "marker", "bone": "arm", "attachment": "marker"},
    {"name": "lamp", "bone": "root", "attachment": "lit", "color": [1, 1, 1, 1]},
    {"name": "glow", "bone": "root", "attachment": "glow", "blend": "additive"}
  ],
  "attachments": [
    {"slot": "marker", "name": "marker", "x": 100, "y": 0, "width": 10, "height": 10},
    {"slot": "lamp", "name": "lit", "width": 20, "height": 20},
    {"slot": "lamp", "name": "dim", "width": 20, "height": 20},
    {"slot": "glow", "name": "glow", "width": 4, "height": 4}
  ],
  "animations": {
    "Turn": {"duration": 1,
             "bones": {"arm": {"rotate": [[0, 0], [1, 90]]}},
             "slots": {"lamp": {"attachment": [[0, "lit"], [0.5, "dim"]],
                                "color": [[0, 1, 1, 1, 1], [1, 1, 0, 0, 0.5]]}}},
    "Still": {"duration": 0.5, "bones": {"arm": {"rotate": [[0, 30]]}}}
  }
})";

const char* kWheelAtlas = R"({
  "format": "zelvora-atlas", "version": 1,
  "pages": [{"image": "wheel_page.png", "width": 64, "height": 32, "regions": [
    {"name": "marker", "x": 0, "y": 0, "width": 10, "height": 10},
    {"name": "lit", "x": 10, "y": 0, "width": 20, "height": 20},
    {"name": "dim", "x": 30, "y": 0, "width": 20, "height": 20},
    {"name": "glow", "x": 50, "y": 0, "width": 4, "height": 4}]}]
})";

// Records what a node asks to draw; says it shows the design area when asked to.
class RecordingContext : public DrawContext {
public:
    struct Image {
        AffineTransform transform;
        Rect source, dest;
        Color4B color;
        BlendFunc blend;
    };
    std::vector<Image> images;
    std::optional<Rect> view;

    void drawImage(const DrawState& state, const ImageCommand& cmd) override {
        images.push_back({state.transform, cmd.source, cmd.dest, cmd.color, cmd.blend});
    }
    void drawTriangles(const DrawState&, const TrianglesCommand&) override {}
    void drawText(const DrawState&, const TextCommand&) override {}
    void beginStencil(float) override {}
    void beginClipped(bool) override {}
    void endClip() override {}
    std::optional<Rect> visibleWorldRect() const override { return view; }
};

class SkeletonNodeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("zel-skeleton-node-" + std::to_string(rd()));
        fs::create_directories(dir_);
        write("wheel.json", kWheel);
        write("wheel.atlas", kWheelAtlas);
        Assets::instance().addSearchPath(dir_);
        Assets::instance().addManifestEntry(zeltest::image("wheel_page.png", 64, 32));
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    SkeletonAnimation* wheel(Vec2 at = {384, 512}) {
        SkeletonAnimation* sk = SkeletonAnimation::createWithJsonFile("wheel.json", "wheel.atlas");
        sk->setPosition(at);
        layer->addChild(sk);
        return sk;
    }
    static RecordingContext drawn(const Node& node, std::optional<Rect> view = std::nullopt) {
        RecordingContext ctx;
        ctx.view = view;
        drawNode(node, ctx);
        return ctx;
    }
    // The angle, in degrees counter-clockwise, of the marker's arm as drawn.
    static float armAngle(const SkeletonAnimation& sk) {
        RecordingContext ctx = drawn(sk);
        EXPECT_EQ(ctx.images.size(), 3u);
        if (ctx.images.empty()) return NAN;
        const AffineTransform& t = ctx.images[0].transform;
        const Vec2 centre = t.apply({0, 0}) - sk.getPosition();
        return std::atan2(centre.y, centre.x) * 180.0f / std::numbers::pi_v<float>;
    }
    static int logLines(const std::string& containing) {
        int n = 0;
        for (const auto* r : EventLog::instance().find("log"))
            if (r->str("text").find(containing) != std::string::npos) ++n;
        return n;
    }

    fs::path dir_;
};

TEST_F(SkeletonNodeTest, RotationKeysInterpolateLoopsWrapAndOneShotsHold) {
    struct Case {
        bool loop;
        int frames;
        float angle;
        float trackTime;
    };
    const Case cases[] = {
        {true, 30, 45, 0.5f},    // half way between the two keys
        {true, 15, 22.5f, 0.25f},
        {true, 75, 22.5f, 0.25f},  // 1.25 s: wrapped at the 1 s duration
        {false, 75, 90, 1.0f},     // held at the last key
        {false, 600, 90, 1.0f},
    };
    for (const Case& c : cases) {
        SkeletonAnimation* sk = wheel();
        ASSERT_TRUE(sk->isLoaded());
        ASSERT_TRUE(sk->setAnimation(0, "Turn", c.loop));
        EXPECT_NEAR(armAngle(*sk), 0, 1e-3);
        step(c.frames);
        EXPECT_NEAR(armAngle(*sk), c.angle, 0.05) << c.frames << " frames, loop " << c.loop;
        EXPECT_NEAR(sk->trackTime(), c.trackTime, 1e-3) << c.frames << " frames, loop " << c.loop;
        EXPECT_EQ(sk->animationName(), "Turn");
        EXPECT_EQ(sk->isLooping(), c.loop);
        sk->removeFromParent();
    }
}

TEST_F(SkeletonNodeTest, AttachmentKeysStepAndSlotColourAndBlendReachTheDrawing) {
    SkeletonAnimation* sk = wheel();
    sk->setColor({255, 128, 255});
    sk->setAnimation(0, "Turn", true);
    struct Case {
        int frames;  // from the start of the track
        float regionX;
        Color4B colour;
    };
    // Steps hold until the next key: "lit" up to 0.5 s, "dim" from then on; the colour is linear
    // (green halves, alpha to 0.5 over the second) and the node's own colour multiplies it.
    const Case cases[] = {{0, 10, {255, 128, 255, 255}},
                          {29, 10, {255, 66, 131, 193}},
                          {30, 30, {255, 64, 128, 191}},
                          {54, 30, {255, 13, 26, 140}}};
    int at = 0;
    for (const Case& c : cases) {
        step(c.frames - at);
        at = c.frames;
        RecordingContext ctx = drawn(*sk);
        ASSERT_EQ(ctx.images.size(), 3u) << c.frames;
        const auto& lamp = ctx.images[1];
        EXPECT_EQ(lamp.source, Rect(c.regionX, 0, 20, 20)) << c.frames;
        EXPECT_NEAR(lamp.color.r, c.colour.r, 1) << c.frames;
        EXPECT_NEAR(lamp.color.g, c.colour.g, 1) << c.frames;
        EXPECT_NEAR(lamp.color.b, c.colour.b, 1) << c.frames;
        EXPECT_NEAR(lamp.color.a, c.colour.a, 1) << c.frames;
        EXPECT_EQ(lamp.dest, Rect(-10, -10, 20, 20));
        // Draw order is the slots' order; only the glow adds.
        EXPECT_EQ(ctx.images[0].source, Rect(0, 0, 10, 10));
        EXPECT_EQ(ctx.images[0].blend, BlendFunc::ALPHA_PREMULTIPLIED);
        EXPECT_EQ(ctx.images[2].blend, BlendFunc::ADDITIVE);
    }
}

TEST_F(SkeletonNodeTest, SetupPoseClearTracksAndUnknownNamesKeepThePose) {
    SkeletonAnimation* sk = wheel();
    sk->setAnimation(0, "Turn", true);
    step(30);
    // An unknown name (names are case-sensitive) changes nothing and says so.
    EXPECT_FALSE(sk->setAnimation(0, "turn", true));
    EXPECT_EQ(logLines("no animation \"turn\""), 1);
    EXPECT_EQ(sk->animationName(), "Turn");
    EXPECT_NEAR(armAngle(*sk), 45, 0.05);
    // Without a track the pose stays where it is.
    sk->clearTracks();
    EXPECT_EQ(sk->animationName(), "");
    EXPECT_FALSE(sk->isLooping());
    step(20);
    EXPECT_NEAR(armAngle(*sk), 45, 0.05);
    sk->setToSetupPose();
    EXPECT_NEAR(armAngle(*sk), 0, 1e-3);
    // A single key holds its value for the whole animation.
    sk->setAnimation(0, "Still", false);
    EXPECT_NEAR(armAngle(*sk), 30, 1e-3);
}

TEST_F(SkeletonNodeTest, TheTrackRunsOnlyWhileTheNodeIsInTheRunningScene) {
    SkeletonAnimation* sk = wheel();
    sk->setAnimation(0, "Turn", true);
    step(15);
    sk->retain();
    sk->removeFromParentAndCleanup(false);
    step(30);
    EXPECT_NEAR(sk->trackTime(), 0.25f, 1e-3);
    layer->addChild(sk);
    sk->release();
    step(15);
    EXPECT_NEAR(sk->trackTime(), 0.5f, 1e-3);
}

TEST_F(SkeletonNodeTest, TheBoundingBoxFollowsThePoseInTheParentsSpace) {
    SkeletonAnimation* sk = wheel({100, 200});
    sk->setScale(2);
    // Setup pose: marker from x 95 to 105, lamp ±10, all at y ±10 (the glow lies inside).
    Rect box = sk->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 100 - 20, 1e-3);
    EXPECT_NEAR(box.getMaxX(), 100 + 210, 1e-3);
    EXPECT_NEAR(box.getMinY(), 200 - 20, 1e-3);
    EXPECT_NEAR(box.getMaxY(), 200 + 20, 1e-3);
    sk->setAnimation(0, "Turn", false);
    step(60);
    // The arm points up: the marker spans y 95..105 above the root.
    box = sk->getBoundingBox();
    EXPECT_NEAR(box.getMaxY(), 200 + 210, 0.05);
    EXPECT_NEAR(box.getMaxX(), 100 + 20, 0.05);
    EXPECT_EQ(sk->getWorldBoundingBox(), sk->getNodeToWorldTransform().applyToRect(sk->getContentBounds()));
    // The unit scale of the file shrinks the skeleton inside the node.
    SkeletonAnimation* half = SkeletonAnimation::createWithJsonFile("wheel.json", "wheel.atlas", 0.5f);
    layer->addChild(half);
    EXPECT_NEAR(half->getBoundingBox().getMaxX(), 52.5f, 1e-3);
}

TEST_F(SkeletonNodeTest, ScaleZeroAndOffFrameSkeletonsDrawNothing) {
    const Rect frame(0, 0, 768, 1024);
    SkeletonAnimation* sk = wheel();
    sk->setAnimation(0, "Turn", true);
    EXPECT_EQ(drawn(*sk, frame).images.size(), 3u);
    sk->setScale(0);
    EXPECT_TRUE(drawn(*sk, frame).images.empty());
    sk->setScale(1);
    sk->setPosition(-200, 512);  // the arm's marker ends at x -95: wholly left of the frame
    EXPECT_TRUE(drawn(*sk, frame).images.empty());
    sk->setPosition(-100, 512);  // the marker reaches in
    EXPECT_EQ(drawn(*sk, frame).images.size(), 3u);
    sk->setPosition(100000000, 100000000);
    EXPECT_TRUE(drawn(*sk, frame).images.empty());
}

TEST_F(SkeletonNodeTest, MissingOrBrokenFilesGiveAnEmptyNodeAndADebugLine) {
    write("broken.json", R"({"format": "zelvora-skeleton", "bones": [)");
    write("noregions.atlas", R"({"format": "zelvora-atlas", "pages": [{"image": "wheel_page.png", "width": 64,
        "height": 32, "regions": []}]})");
    struct Case {
        const char* skeleton;
        const char* atlas;
        const char* line;
        bool loaded;
    };
    const Case cases[] = {
        {"absent.json", "wheel.atlas", "missing skeleton: absent.json", false},
        {"wheel.json", "absent.atlas", "missing skeleton: absent.atlas", false},
        {"broken.json", "wheel.atlas", "skeleton broken.json: not valid JSON", false},
        {"wheel.json", "broken.json", "atlas broken.json: ", false},
        // Readable but unmatched: it plays, and draws nothing where regions are missing.
        {"wheel.json", "noregions.atlas", "uses region \"marker\", which the atlas lacks", true},
    };
    for (const Case& c : cases) {
        EventLog::instance().clear();
        SkeletonAnimation* sk = SkeletonAnimation::createWithJsonFile(c.skeleton, c.atlas);
        ASSERT_NE(sk, nullptr);
        sk->setPosition(300, 300);
        layer->addChild(sk);
        EXPECT_EQ(logLines(c.line), 1) << c.skeleton << " + " << c.atlas;
        EXPECT_EQ(sk->isLoaded(), c.loaded) << c.skeleton << " + " << c.atlas;
        EXPECT_EQ(sk->skeletonFile(), c.skeleton);
        EXPECT_EQ(sk->displayedFile(), c.skeleton);
        EXPECT_EQ(sk->setAnimation(0, "Turn", true), c.loaded);
        step(2);
        EXPECT_TRUE(drawn(*sk).images.empty());
        if (!c.loaded) {
            EXPECT_EQ(sk->getBoundingBox(), Rect(300, 300, 0, 0));
            EXPECT_EQ(sk->animationName(), "");
            EXPECT_EQ(sk->trackTime(), 0);
        }
        sk->removeFromParent();
    }
}

TEST_F(SkeletonNodeTest, NodesOfOneFilePairShareWhatWasRead) {
    SkeletonAnimation* a = wheel();
    SkeletonAnimation* b = wheel();
    EXPECT_EQ(a->skeletonData(), b->skeletonData());
    // While one is alive a rewritten file is not read again; once none is, it is.
    write("wheel.json", std::string(kWheel).replace(std::string(kWheel).find("\"Still\""), 7, "\"Calm\""));
    SkeletonAnimation* c = wheel();
    EXPECT_NE(c->skeletonData()->findAnimation("Still"), nullptr);
    a->removeFromParent();
    b->removeFromParent();
    c->removeFromParent();
    AutoreleasePool::instance().drain();
    EXPECT_NE(wheel()->skeletonData()->findAnimation("Calm"), nullptr);
}

} // namespace
