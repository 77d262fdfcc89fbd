// The skeletal-animation node: loading (shared per file pair), the track, lazy poses and drawing.
#include "engine/skeleton_node.h"

#include "engine/assets.h"
#include "engine/draw.h"
#include "engine/event_log.h"
#include "engine/sprite.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace zel {

// What nodes showing the same file pair share; load fills it once and hands it out as const.
// regionOf points into this object's own atlas, so the two must live and move together.
struct SkeletonAnimation::Loaded {
    SkeletonData skeleton;
    AtlasData atlas;
    std::vector<TextureHandle> pages;                // by atlas page
    std::vector<const AtlasRegion*> regionOf;        // by attachment, null when the atlas lacks it
    std::vector<AffineTransform> attachmentPlacing;  // by attachment: its place in its bone's space
};

// animationName returns a reference, so it needs a string that outlives the call when no track is
// set.
const std::string SkeletonAnimation::kNoAnimation;

namespace {

// Builds the same matrix as localTransform in skeleton.cpp. The two must agree: boundingBox uses
// that one and draw uses this one, so a difference would cull attachments by the wrong box.
AffineTransform placing(float x, float y, float degrees, float sx, float sy) {
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {c * sx, s * sx, -s * sy, c * sy, x, y};
}

AffineTransform scaling(float k) { return {k, 0, 0, k, 0, 0}; }

BlendFunc blendOf(SkeletonBlend b) {
    switch (b) {
    case SkeletonBlend::Additive: return BlendFunc::ADDITIVE;
    case SkeletonBlend::Multiply: return {BlendFactor::DST_COLOR, BlendFactor::ONE_MINUS_SRC_ALPHA};
    case SkeletonBlend::Screen: return {BlendFactor::ONE, BlendFactor::ONE_MINUS_SRC_COLOR};
    // Leaves the switch for the shared return below, which also covers a value outside the enum.
    case SkeletonBlend::Normal: break;
    }
    return BlendFunc::ALPHA_PREMULTIPLIED;
}

// Clamping first keeps the cast in range; lround then rounds to nearest, so 0.5 becomes 127.5 and
// then 128.
std::uint8_t channel(float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); }

// Twenty lamps from ten file pairs: each pair is read once while a node shows it. The key is the
// resolved paths, so a folder laid over the pack is read on its own.
std::shared_ptr<const SkeletonAnimation::Loaded> load(const std::string& skeletonFile, const std::string& atlasFile) {
    // Weak pointers, so the map does not keep data alive: it goes when the last node holding it
    // does.
    static std::map<std::pair<std::string, std::string>, std::weak_ptr<const SkeletonAnimation::Loaded>> shared;
    const Assets& assets = Assets::instance();
    const auto skPath = assets.fullPath(skeletonFile);
    const auto atPath = assets.fullPath(atlasFile);
    // When both files are missing, the message names the skeleton.
    if (!skPath || !atPath) {
        logDebug("missing skeleton: " + (skPath ? atlasFile : skeletonFile) + " (the skeleton " + skeletonFile +
                 " stays empty)");
        return nullptr;
    }
    const auto key = std::make_pair(skPath->string(), atPath->string());
    // An entry may outlive its data. lock then gives null and the files are read again.
    if (auto it = shared.find(key); it != shared.end())
        if (auto alive = it->second.lock()) return alive;

    // Filled by whichever load fails. Failures are not stored in the map, so the next node with
    // the same pair tries again.
    std::string why;
    auto skeleton = SkeletonData::load(*skPath, &why);
    if (!skeleton) {
        logDebug("skeleton " + skeletonFile + ": " + why + "; it stays empty");
        return nullptr;
    }
    auto atlas = AtlasData::load(*atPath, &why);
    if (!atlas) {
        logDebug("atlas " + atlasFile + ": " + why + "; the skeleton " + skeletonFile + " stays empty");
        return nullptr;
    }
    auto loaded = std::make_shared<SkeletonAnimation::Loaded>();
    // Both are moved into place before regionOf is filled, since its pointers must refer to the
    // atlas kept here.
    loaded->skeleton = std::move(*skeleton);
    loaded->atlas = std::move(*atlas);
    for (const std::string& missing : missingRegions(loaded->skeleton, loaded->atlas))
        logDebug("skeleton " + skeletonFile + " with " + atlasFile + ": " + missing + "; it is not drawn");
    for (const AtlasPage& page : loaded->atlas.pages()) loaded->pages.push_back(TextureCache::instance().get(page.image));
    for (const AttachmentData& a : loaded->skeleton.attachments()) {
        // A missing region is stored as null rather than skipped, which keeps this list and
        // attachmentPlacing in step with the attachment indexes.
        loaded->regionOf.push_back(loaded->atlas.findRegion(a.region));
        loaded->attachmentPlacing.push_back(placing(a.x, a.y, a.rotation, a.scaleX, a.scaleY));
    }
    // Clears out expired entries on each fresh load, so the map does not grow with pairs no longer
    // shown.
    for (auto it = shared.begin(); it != shared.end();) it = it->second.expired() ? shared.erase(it) : std::next(it);
    shared[key] = loaded;
    return loaded;
}

} // namespace

// Gives a node even when loading fails. data_ is then null, and the node has empty bounds, draws
// nothing and refuses animations.
SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                         float scale) {
    auto* node = new SkeletonAnimation();
    node->skeletonFile_ = skeletonFile;
    node->atlasFile_ = atlasFile;
    node->unitScale_ = scale;
    node->data_ = load(skeletonFile, atlasFile);
    node->init();
    node->autorelease();
    return node;
}

const SkeletonData* SkeletonAnimation::skeletonData() const { return data_ ? &data_->skeleton : nullptr; }

// ---- The track ---------------------------------------------------------------------------------

void SkeletonAnimation::showPose(const AnimationData* animation, double time, bool loop) {
    // Just records what to show; pose() does the computing when someone asks, so several changes
    // between two reads cost one evaluation.
    poseAnimation_ = animation;
    poseTime_ = time;
    poseLoop_ = loop;
    poseValid_ = false;
}

// The track is left running, so the next update puts its pose back unless clearTracks is called
// too.
void SkeletonAnimation::setToSetupPose() { showPose(nullptr, 0, false); }

// The pose on show stays, because showPose is not called; setToSetupPose is the way back to the
// setup pose.
void SkeletonAnimation::clearTracks() {
    track_ = nullptr;
    loop_ = false;
    time_ = 0;
}

bool SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    // Looked up before anything changes, so an unknown name leaves the current track playing.
    const AnimationData* animation = data_ ? data_->skeleton.findAnimation(name) : nullptr;
    if (!animation) {
        logDebug("skeleton " + skeletonFile_ + ": " +
                 (data_ ? "no animation \"" + name + "\"" : std::string("not loaded, no animation")) +
                 "; the pose stays as it is");
        return false;
    }
    if (track != 0) logDebug("skeleton " + skeletonFile_ + ": track " + std::to_string(track) + " plays as track 0");
    track_ = animation;
    loop_ = loop;
    time_ = 0;
    // Shows the first frame at once instead of waiting for the next update.
    showPose(track_, 0, loop_);
    return true;
}

const std::string& SkeletonAnimation::animationName() const { return track_ ? track_->name : kNoAnimation; }

bool SkeletonAnimation::isLooping() const { return track_ && loop_; }

float SkeletonAnimation::trackTime() const {
    if (!track_) return 0;
    const double d = track_->duration;
    if (d <= 0) return 0;
    // With a duration of 2 and time_ at 5, a looping track reports 1 and any other reports 2.
    return static_cast<float>(loop_ ? std::fmod(time_, d) : std::min(time_, d));
}

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    // A node without data has nothing to advance and is not scheduled.
    if (data_) scheduleUpdate();
}

void SkeletonAnimation::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void SkeletonAnimation::update(float dt) {
    if (!track_) return;
    // A track that does not loop keeps counting past its end, where sampling holds the last keys.
    time_ += dt;
    // A looping track keeps its time inside one turn so a long session loses no precision.
    if (loop_ && track_->duration > 0 && time_ >= track_->duration) time_ = std::fmod(time_, static_cast<double>(track_->duration));
    showPose(track_, time_, loop_);
}

// ---- The pose, its box and its drawing ---------------------------------------------------------

const SkeletonPose& SkeletonAnimation::pose() const {
    // Evaluates at most once per showPose. Without data the stored pose is returned as it stands.
    if (!poseValid_ && data_) {
        pose_ = poseAt(data_->skeleton, poseAnimation_, static_cast<float>(poseTime_), poseLoop_);
        poseValid_ = true;
    }
    return pose_;
}

Rect SkeletonAnimation::getContentBounds() const {
    if (!data_) return Rect();
    const std::optional<Rect> box = boundingBox(data_->skeleton, pose());
    if (!box) return Rect();
    // The box is in skeleton units; unitScale_ brings it to the node's. It follows the current
    // pose, so it can change from frame to frame.
    return scaling(unitScale_).applyToRect(*box);
}

Rect SkeletonAnimation::getBoundingBox() const { return getNodeToParentTransform().applyToRect(getContentBounds()); }

void SkeletonAnimation::draw(DrawContext& ctx, const DrawState& state) const {
    if (!data_ || unitScale_ == 0) return;
    const AffineTransform& t = state.transform;
    // A zero determinant means the transform flattens the node to a line or a point, leaving no
    // area to draw.
    if (t.a * t.d - t.b * t.c == 0 || state.opacity <= 0) return;
    // The unit scale applies first, then the node's own transform.
    const AffineTransform toWorld = t.concat(scaling(unitScale_));
    const SkeletonPose& p = pose();
    // Without a visible rectangle nothing is culled. An empty box means that no slot shows, so
    // drawing can stop too.
    if (const std::optional<Rect> view = ctx.visibleWorldRect()) {
        const std::optional<Rect> box = boundingBox(data_->skeleton, p);
        if (!box || !toWorld.applyToRect(*box).intersectsRect(*view)) return;
    }
    const Color3B& tint = getColor();
    const auto& slots = data_->skeleton.slots();
    const auto& attachments = data_->skeleton.attachments();
    // Slots are drawn in skeleton order, so later ones land on top.
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
        const SlotPose& sp = p.slots[i];
        if (!sp.attachment || sp.color.a <= 0) continue;
        // Pointer subtraction recovers the index. It holds because the pose was built from this
        // same skeleton, so its pointers lie in this vector.
        const auto index = static_cast<std::size_t>(sp.attachment - attachments.data());
        const AtlasRegion* region = data_->regionOf[index];
        if (!region) continue;
        const TextureHandle& page = data_->pages[static_cast<std::size_t>(region->page)];
        if (!page || page->missing) continue;
        const AttachmentData& a = *sp.attachment;
        // Read from the right: attachment to bone, bone to skeleton, then skeleton to world. The
        // attachment step was computed at load time.
        const DrawState slotState{
            toWorld.concat(p.bones[static_cast<std::size_t>(slots[i].bone)]).concat(data_->attachmentPlacing[index]),
            state.opacity};
        ImageCommand cmd;
        cmd.texture = page;
        cmd.source = Rect(static_cast<float>(region->x), static_cast<float>(region->y), static_cast<float>(region->width),
                          static_cast<float>(region->height));
        // Centred on the origin to match boundingBox. The size comes from the attachment, so the
        // region is stretched to fit it.
        cmd.dest = Rect(-a.width / 2, -a.height / 2, a.width, a.height);
        // The tint runs from 0 to 255, the slot colour from 0 to 1: red 0.5 under a tint of 128
        // comes out as 64. Alpha takes no tint, and the node's opacity travels in slotState.
        cmd.color = Color4B{channel(sp.color.r * tint.r / 255.0f), channel(sp.color.g * tint.g / 255.0f),
                            channel(sp.color.b * tint.b / 255.0f), channel(sp.color.a)};
        cmd.blend = blendOf(slots[i].blend);
        ctx.drawImage(slotState, cmd);
    }
}

} // namespace zel
