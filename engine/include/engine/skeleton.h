// Skeletal animation data: the skeleton and atlas files of docs/skeleton-format.md, poses at any
// time of a named animation, and the bounding box of what a pose shows. Drawing comes with the
// renderer; everything here is pure data and maths.
#pragma once

#include "engine/math.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

struct SkeletonColor {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const SkeletonColor&) const = default;
};

struct BoneData {
    std::string name;
    int parent = -1;  // index into SkeletonData::bones(), always a bone listed earlier
    float x = 0, y = 0;
    float rotation = 0;  // degrees, counter-clockwise (y points up)
    float scaleX = 1, scaleY = 1;
};

// How a slot's image lays over what is drawn before it.
enum class SkeletonBlend { Normal, Additive, Multiply, Screen };

struct SlotData {
    std::string name;
    int bone = -1;
    std::string attachment;  // shown in the setup pose; empty shows nothing
    SkeletonColor color;
    SkeletonBlend blend = SkeletonBlend::Normal;
};

// An image region placed in its slot's bone space, centred on (x, y).
struct AttachmentData {
    int slot = -1;
    std::string name;
    std::string region;  // region name in the atlas
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = 0, height = 0;
};

struct RotateKey { float time = 0, angle = 0; };
struct Vec2Key { float time = 0, x = 0, y = 0; };
struct ColorKey { float time = 0; SkeletonColor color; };
struct AttachmentKey { float time = 0; std::string name; };  // empty name hides the slot

struct BoneTimeline {
    int bone = -1;
    std::vector<RotateKey> rotate;    // added to the setup rotation
    std::vector<Vec2Key> translate;   // added to the setup position
    std::vector<Vec2Key> scale;       // multiplies the setup scale
};

struct SlotTimeline {
    int slot = -1;
    std::vector<ColorKey> color;            // replaces the slot colour
    std::vector<AttachmentKey> attachment;  // steps, no blending
};

struct AnimationData {
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> bones;
    std::vector<SlotTimeline> slots;
};

class SkeletonData {
public:
    // Reads a skeleton file. On failure returns nullopt and, if `error` is given, says what is wrong
    // and where ("bone \"flame\": parent \"wick\" is not defined before it").
    static std::optional<SkeletonData> parse(std::string_view json, std::string* error = nullptr);
    static std::optional<SkeletonData> load(const std::filesystem::path& file, std::string* error = nullptr);

    const std::string& name() const { return name_; }
    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<AttachmentData>& attachments() const { return attachments_; }
    const std::vector<AnimationData>& animations() const { return animations_; }

    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    const AttachmentData* findAttachment(int slot, std::string_view name) const;
    // Names are case-sensitive: "Defolt" and "defolt" are two animations.
    const AnimationData* findAnimation(std::string_view name) const;

private:
    std::string name_;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<AttachmentData> attachments_;
    std::vector<AnimationData> animations_;
};

struct AtlasRegion {
    std::string name;
    int page = 0;  // index into AtlasData::pages()
    int x = 0, y = 0, width = 0, height = 0;  // pixels, from the page's top-left corner
};

struct AtlasPage {
    std::string image;  // file name of the page image, next to the atlas
    int width = 0, height = 0;
};

class AtlasData {
public:
    static std::optional<AtlasData> parse(std::string_view json, std::string* error = nullptr);
    static std::optional<AtlasData> load(const std::filesystem::path& file, std::string* error = nullptr);

    const std::vector<AtlasPage>& pages() const { return pages_; }
    const std::vector<AtlasRegion>& regions() const { return regions_; }
    const AtlasRegion* findRegion(std::string_view name) const;

private:
    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
};

// Attachments whose region the atlas lacks, one message each; empty when the pair fits.
std::vector<std::string> missingRegions(const SkeletonData& skeleton, const AtlasData& atlas);

struct SlotPose {
    const AttachmentData* attachment = nullptr;  // nullptr: the slot shows nothing
    SkeletonColor color;
};

struct SkeletonPose {
    std::vector<AffineTransform> bones;  // world transform of each bone, in skeleton space
    std::vector<SlotPose> slots;
};

// The pose at `time` seconds into `animation` (nullptr: the setup pose). With `loop` the time wraps
// at the animation's duration; without it the pose holds at the last keys.
SkeletonPose poseAt(const SkeletonData& skeleton, const AnimationData* animation, float time, bool loop);

// The axis-aligned box, in skeleton space, around every attachment the pose shows with some
// opacity; nullopt when it shows nothing.
std::optional<Rect> boundingBox(const SkeletonData& skeleton, const SkeletonPose& pose);

} // namespace zel
