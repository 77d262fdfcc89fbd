// Skeleton and atlas files: reading them, poses over time (keys, loops, stepped attachments) and the
// bounding box of what a pose shows; and the errors an artist sees for broken files.
#include "engine/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zel;

// A lamp: a bowl on the root, a flame on a wick bone that is itself turned by 90 degrees.
const char* kLamp = R"({
  "format": "zelvora-skeleton", "version": 1, "name": "lamp",
  "bones": [
    {"name": "root"},
    {"name": "base", "parent": "root", "x": 0, "y": 10},
    {"name": "wick", "parent": "base", "x": 20, "y": 0, "rotation": 90},
    {"name": "flame", "parent": "wick", "x": 10, "y": 0, "scaleX": 2, "scaleY": 1}
  ],
  "slots": [
    {"name": "bowl", "bone": "base", "attachment": "bowl"},
    {"name": "flame", "bone": "flame", "attachment": "flame", "color": [1, 0.5, 0, 1]},
    {"name": "spark", "bone": "root"}
  ],
  "attachments": [
    {"slot": "bowl", "name": "bowl", "width": 80, "height": 20},
    {"slot": "flame", "name": "flame", "region": "flame_a", "x": 0, "y": 5, "width": 10, "height": 30},
    {"slot": "flame", "name": "flame2", "region": "flame_b", "width": 10, "height": 30},
    {"slot": "spark", "name": "spark", "x": 100, "y": 100, "width": 4, "height": 4}
  ],
  "animations": {
    "Animation": {
      "duration": 2,
      "bones": {"base": {"rotate": [[0, 0], [1, 90], [2, 0]],
                         "translate": [[0, 0, 0], [2, 40, -20]],
                         "scale": [[0, 1, 1], [2, 3, 0.5]]}},
      "slots": {"flame": {"color": [[0, 1, 1, 1, 1], [2, 0, 0, 0, 0]],
                          "attachment": [[0.5, "flame2"], [1.5, null]]},
                "spark": {"attachment": [[1, "spark"]]}}
    },
    "Defolt": {"slots": {"spark": {"attachment": [[0, null]]}}},
    "defolt": {"duration": 0.25, "bones": {"flame": {"rotate": [[0.5, 30]]}}}
  }
})";

// Parses kLamp afresh for each call and hands back a copy, so a test can't disturb the data of
// another. The parser's message is streamed into the failure, so an edit that breaks the JSON
// above shows its reason. Tests keep the result in a named local, because the animation and
// attachment pointers they take later must not outlive the skeleton.
SkeletonData lamp() {
    std::string err;
    auto sk = SkeletonData::parse(kLamp, &err);
    EXPECT_TRUE(sk) << err;
    return *sk;
}

// Takes the optional as boundingBox returns it, so an empty box fails here before it is
// dereferenced. The ASSERT leaves this helper and not the calling test. The origin is compared as
// the corner with the smallest x and y, and the tolerance absorbs the float error of the
// rotations.
void expectRect(std::optional<Rect> r, float x, float y, float w, float h) {
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->origin.x, x, 1e-3);
    EXPECT_NEAR(r->origin.y, y, 1e-3);
    EXPECT_NEAR(r->size.width, w, 1e-3);
    EXPECT_NEAR(r->size.height, h, 1e-3);
}

TEST(Skeleton, SetupPoseChainsBoneTransformsIntoTheBoundingBox) {
    SkeletonData sk = lamp();
    EXPECT_EQ(sk.name(), "lamp");
    // A null animation asks for the setup pose; bones and slots come back in file order, so index
    // 3 is the flame bone and index 2 the spark slot.
    SkeletonPose pose = poseAt(sk, nullptr, 0, false);
    // The flame bone: base (0, 10) -> wick (20, 10) turned 90 degrees -> 10 along the turned x axis.
    Vec2 flameOrigin = pose.bones[3].apply({0, 0});
    EXPECT_NEAR(flameOrigin.x, 20, 1e-4);
    EXPECT_NEAR(flameOrigin.y, 20, 1e-4);
    // Exact equality works here because 1, 0.5 and 0 have exact float values and the setup pose
    // passes the colour through without arithmetic.
    EXPECT_EQ(pose.slots[1].color, (SkeletonColor{1, 0.5f, 0, 1}));
    EXPECT_EQ(pose.slots[2].attachment, nullptr);  // the spark slot shows nothing in the setup pose
    // The flame's width of 10 runs along its bone's x axis, which points up and is stretched 2x:
    // 20 tall; its height of 30 runs to the left: 30 wide; its offset of 5 moves it left, so it
    // covers x 0..30, y 10..30. The bowl spans 80 x 20 around (0, 10).
    expectRect(boundingBox(sk, pose), -40, 0, 80, 30);
}

TEST(Skeleton, KeysInterpolateHoldAtTheEndsAndLoop) {
    SkeletonData sk = lamp();
    const AnimationData* anim = sk.findAnimation("Animation");
    ASSERT_TRUE(anim);
    EXPECT_FLOAT_EQ(anim->duration, 2);
    // Reads the base bone's rotation back out of its matrix. The root is at identity, so (a, b) is
    // the bone's own turned x axis, and a positive scale stretches that axis without changing its
    // angle. atan2 covers -180 to 180 degrees, and the keys peak at 90, so no result lands near
    // the jump.
    auto baseAngle = [&](float t, bool loop) {
        SkeletonPose p = poseAt(sk, anim, t, loop);
        const AffineTransform& m = p.bones[1];
        return std::atan2(m.b, m.a) * 180 / 3.14159265f;
    };
    // 0.5 s lies halfway between the keys [0, 0] and [1, 90], which gives 45 degrees; at 1 s the
    // time falls exactly on a key and must give its value.
    EXPECT_NEAR(baseAngle(0.5f, false), 45, 1e-3);
    EXPECT_NEAR(baseAngle(1.0f, false), 90, 1e-3);
    EXPECT_NEAR(baseAngle(2.5f, true), 45, 1e-3);   // 2.5 s wraps to 0.5 s
    EXPECT_NEAR(baseAngle(5.0f, false), 0, 1e-3);   // holds the last key
    // Translation adds to the setup position, scale multiplies the setup scale.
    SkeletonPose half = poseAt(sk, anim, 1.0f, false);
    // 1 s is halfway through the two-second translation to (40, -20), so the offset is (20, -10).
    // Added to the setup position (0, 10) that gives (20, 0).
    EXPECT_NEAR(half.bones[1].tx, 20, 1e-3);
    EXPECT_NEAR(half.bones[1].ty, 10 - 10, 1e-3);
    // The base is turned by 90 degrees at this moment, so single matrix entries don't show the
    // scale. The lengths of the two axis vectors do: halfway from 1 to 3 is 2, and halfway from 1
    // to 0.5 is 0.75.
    float sx = std::hypot(half.bones[1].a, half.bones[1].b), sy = std::hypot(half.bones[1].c, half.bones[1].d);
    EXPECT_NEAR(sx, 2, 1e-3);
    EXPECT_NEAR(sy, 0.75f, 1e-3);
    EXPECT_NEAR(half.slots[1].color.a, 0.5f, 1e-4);  // the colour replaces the slot's
}

// Attachment changes don't blend: a key takes effect at its own time and holds until the next one.
// The box at the end follows from this. With the base at (40, -10), the 240 x 10 bowl covers x
// -80..160 and y -15..-5, and the spark reaches up to y 102, so the union is 240 wide and 117
// high.
TEST(Skeleton, AttachmentKeysStepAndHiddenSlotsLeaveTheBox) {
    SkeletonData sk = lamp();
    const AnimationData* anim = sk.findAnimation("Animation");
    struct Case {
        float t;
        const char* flame;  // attachment shown in the flame slot, nullptr for none
        bool spark;
    };
    // The times sit on and beside the keys. At 0.25 s no key has come yet and the setup attachment
    // shows; at 0.5 s the key already counts; at 1.49 s the old value still holds; at 1.5 s the
    // null key hides the flame. 3 s is past the duration of 2 s and, without looping, keeps the
    // last state.
    for (Case c : {Case{0.25f, "flame", false}, Case{0.5f, "flame2", false}, Case{1.0f, "flame2", true},
                   Case{1.49f, "flame2", true}, Case{1.5f, nullptr, true}, Case{3.0f, nullptr, true}}) {
        SkeletonPose p = poseAt(sk, anim, c.t, false);
        // The name compared is the attachment's own, "flame", and not the region it draws,
        // "flame_a". The ASSERT ends the test before a null attachment is dereferenced.
        if (c.flame) {
            ASSERT_TRUE(p.slots[1].attachment) << c.t;
            EXPECT_EQ(p.slots[1].attachment->name, c.flame) << c.t;
        } else {
            EXPECT_EQ(p.slots[1].attachment, nullptr) << c.t;
        }
        EXPECT_EQ(p.slots[2].attachment != nullptr, c.spark) << c.t;
    }
    // At 2 s the flame is hidden; what remains is the bowl, scaled 3 x 0.5 around (40, -10), and
    // the spark, 4 x 4 at (100, 100).
    expectRect(boundingBox(sk, poseAt(sk, anim, 2.0f, false)), -80, -15, 240, 117);

    // Empties the pose slot by slot: the spark shows nothing, the bowl loses its attachment and
    // the flame keeps its attachment but has alpha 0. A fully transparent slot must count as
    // hidden, and with nothing left the box is an empty optional and not a rectangle of size zero.
    SkeletonPose none = poseAt(sk, sk.findAnimation("Defolt"), 0, false);
    none.slots[0].attachment = nullptr;
    none.slots[1].color.a = 0;
    EXPECT_FALSE(boundingBox(sk, none));
}

// "Defolt" gives no duration and has its single key at 0, so it lasts 0 s. "defolt" states 0.25 s,
// and that wins over its key at 0.5 s. The names differ only in case and must lead to two separate
// animations.
TEST(Skeleton, AnimationNamesAreCaseSensitiveAndDurationsDefaultToTheLastKey) {
    SkeletonData sk = lamp();
    const AnimationData* upper = sk.findAnimation("Defolt");
    const AnimationData* lower = sk.findAnimation("defolt");
    ASSERT_TRUE(upper && lower);
    EXPECT_NE(upper, lower);
    EXPECT_FLOAT_EQ(upper->duration, 0);
    EXPECT_FLOAT_EQ(lower->duration, 0.25f);  // given, although its key lies later
    EXPECT_FALSE(sk.findAnimation("animation"));
    // Looping a zero-length animation holds its pose instead of dividing by zero.
    SkeletonPose p = poseAt(sk, upper, 12.0f, true);
    EXPECT_EQ(p.slots[2].attachment, nullptr);
}

TEST(Skeleton, BrokenFilesSayWhatIsWrong) {
    // Builds a small skeleton file around the given bones. The rest is pasted directly behind the
    // bones value, so it has to start with a comma, as in `, "slots": [...]`. No version is
    // written, so these cases also rely on a file without one getting past the version check.
    auto withBones = [](const std::string& bones, const std::string& rest = "") {
        return R"({"format": "zelvora-skeleton", "bones": )" + bones + rest + "}";
    };
    struct Case {
        std::string text;
        const char* message;
    };
    // Each text carries one mistake, and the message must name the place an artist has to look at.
    // Positions count from 1: `{"bones": [` is 11 characters long, so the error is at column 12,
    // just past the end. 1e39 is a valid double but exceeds the largest float, about 3.4e38, so it
    // must be refused before it is narrowed.
    const Case cases[] = {
        {"{\"bones\": [", "not valid JSON: line 1, column 12"},
        {R"({"format": "other", "bones": []})", "not a skeleton file"},
        {R"({"format": "zelvora-skeleton", "version": 2, "bones": [{"name": "r"}]})", "version 2 is not supported"},
        {withBones("[]"), "\"bones\" must list at least one bone"},
        {withBones(R"([{"name": "a", "parent": "b"}, {"name": "b"}])"), "bone \"a\": parent \"b\" is not defined before it"},
        {withBones(R"([{"name": "a"}, {"name": "a"}])"), "bone \"a\" is defined twice"},
        {withBones(R"([{"name": "a", "x": "1"}])"), "bone \"a\": \"x\" must be a number"},
        {withBones(R"([{"name": "a"}])", R"(, "slots": [{"name": "s", "bone": "b"}])"), "slot \"s\": bone \"b\" does not exist"},
        {withBones(R"([{"name": "a"}])", R"(, "slots": [{"name": "s", "bone": "a", "attachment": "x"}])"),
         "slot \"s\": its attachment \"x\" is not defined"},
        {withBones(R"([{"name": "a"}])", R"(, "slots": [{"name": "s", "bone": "a", "color": [1, 1, 2, 1]}])"),
         "colour components go from 0 to 1"},
        {withBones(R"([{"name": "a"}])", R"(, "slots": [{"name": "s", "bone": "a", "blend": "glow"}])"),
         "slot \"s\": blend \"glow\" is not one of normal, additive, multiply, screen"},
        {withBones(R"([{"name": "a"}])", R"(, "attachments": [{"slot": "s", "name": "x", "width": 1, "height": 1}])"),
         "attachment \"x\" of slot \"s\": the slot does not exist"},
        {withBones(R"([{"name": "a"}])", R"(, "slots": [{"name": "s", "bone": "a"}], "attachments": [{"slot": "s", "name": "x"}])"),
         "\"width\" is missing"},
        {withBones(R"([{"name": "a"}])", R"(, "animations": {"A": {"bones": {"b": {}}}})"), "animation \"A\", bone \"b\": the bone does not exist"},
        {withBones(R"([{"name": "a"}])", R"(, "animations": {"A": {"bones": {"a": {"rotate": [[1, 0], [0.5, 1]]}}}})"),
         "animation \"A\", bone \"a\", rotate: key 2 comes before the key ahead of it"},
        {withBones(R"([{"name": "a"}])", R"(, "animations": {"A": {"bones": {"a": {"rotate": [[-1, 0]]}}}})"), "has a negative time"},
        {withBones(R"([{"name": "a"}])", R"(, "animations": {"A": {"bones": {"a": {"translate": [[0, 1]]}}}})"), "key 1 must be [time, x, y]"},
        {withBones(R"([{"name": "a"}])", R"(, "animations": {"A": {"bones": {"a": {"shear": []}}}})"),
         "bones have rotate, translate and scale timelines"},
        {withBones(R"([{"name": "a"}])", R"(, "slots": [{"name": "s", "bone": "a"}], "animations": {"A": {"slots": {"s": {"attachment": [[0, "nope"]]}}}})"),
         "attachment \"nope\" is not defined for this slot"},
        {withBones(R"([{"name": "a", "x": 1e39}])"), "bone \"a\": \"x\" is out of range"},
        {withBones(R"([{"name": "a"}])", R"(, "animations": {"A": {"bones": {"a": {"rotate": [[1e300, 0]]}}}})"), "time out of range"},
        {withBones(R"([{"name": "a"}])", R"(, "animations": {"A": {"bones": {"a": {"rotate": [[0, -1e39]]}}}})"), "out of range"},
        {R"({"format": "zelvora-skeleton", "version": 1e300, "bones": [{"name": "r"}]})", "is not supported"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by one case can't satisfy the next. The
        // check looks for a fragment, which lets the wording around it change.
        std::string err;
        EXPECT_FALSE(SkeletonData::parse(c.text, &err)) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.text << "\n  -> " << err;
    }
}

TEST(Atlas, RegionsMustFitTheirPageAndMatchTheSkeleton) {
    const char* good = R"({"format": "zelvora-atlas", "version": 1, "pages": [
        {"image": "lamp_atlas.png", "width": 64, "height": 32,
         "regions": [{"name": "bowl", "x": 0, "y": 0, "width": 40, "height": 20},
                     {"name": "flame_a", "x": 40, "y": 0, "width": 10, "height": 30}]}]})";
    std::string err;
    auto atlas = AtlasData::parse(good, &err);
    ASSERT_TRUE(atlas) << err;
    ASSERT_EQ(atlas->pages().size(), 1u);
    EXPECT_EQ(atlas->pages()[0].image, "lamp_atlas.png");
    ASSERT_TRUE(atlas->findRegion("flame_a"));
    EXPECT_EQ(atlas->findRegion("flame_a")->x, 40);
    // The lamp needs flame_b and spark too.
    std::vector<std::string> gaps = missingRegions(lamp(), *atlas);
    // The lamp's bowl and spark name no region, so they are looked up under their own names. The
    // atlas has "bowl" and "flame_a", which leaves two gaps, listed in the order of the skeleton's
    // attachments.
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0], "attachment \"flame2\" of slot \"flame\" uses region \"flame_b\", which the atlas lacks");

    struct Case {
        const char* text;
        const char* message;
    };
    // The limits are tested close up: a region at x 5 with width 6 ends at 11 on a page of 10.
    // 1e12 and 3e9 don't fit a 32-bit int, so they must be caught while still floating-point
    // numbers. The last text has an empty page list too, which shows that the format is checked
    // first.
    const Case bad[] = {
        {R"({"format": "zelvora-atlas", "pages": []})", "\"pages\" must list at least one page"},
        {R"({"format": "zelvora-atlas", "pages": [{"image": "p.png", "width": 10, "height": 10,
            "regions": [{"name": "r", "x": 5, "y": 0, "width": 6, "height": 4}]}]})", "region \"r\" reaches outside its 10 x 10 page"},
        {R"({"format": "zelvora-atlas", "pages": [{"image": "p.png", "width": 10, "height": 10,
            "regions": [{"name": "r", "x": 0, "y": 0, "width": 1, "height": 1}, {"name": "r", "x": 1, "y": 1, "width": 1, "height": 1}]}]})",
         "region \"r\" is defined twice"},
        {R"({"format": "zelvora-atlas", "pages": [{"image": "p.png", "width": 10.5, "height": 10, "regions": []}]})", "whole pixels"},
        {R"({"format": "zelvora-atlas", "pages": [{"image": "p.png", "width": 1e12, "height": 10, "regions": []}]})", "1 to 32768"},
        {R"({"format": "zelvora-atlas", "pages": [{"image": "p.png", "width": 10, "height": 10,
            "regions": [{"name": "r", "x": 3e9, "y": 0, "width": 1, "height": 1}]}]})", "within a page"},
        {R"({"format": "zelvora-skeleton", "pages": []})", "not a atlas file"},
    };
    for (const Case& c : bad) {
        std::string e;
        EXPECT_FALSE(AtlasData::parse(c.text, &e)) << c.text;
        EXPECT_NE(e.find(c.message), std::string::npos) << c.text << "\n  -> " << e;
    }
}

TEST(Skeleton, LoadsFromFilesAndReportsUnreadableOnes) {
    auto dir = std::filesystem::temp_directory_path() / ("zel-skel-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(dir / "lamp.json") << kLamp;
    std::string err;
    auto sk = SkeletonData::load(dir / "lamp.json", &err);
    ASSERT_TRUE(sk) << err;
    EXPECT_EQ(sk->bones().size(), 4u);
    EXPECT_FALSE(SkeletonData::load(dir / "absent.json", &err));
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    EXPECT_FALSE(AtlasData::load(dir / "absent.atlas", &err));
    std::filesystem::remove_all(dir);
}

} // namespace
