// The skeletal-animation node: a skeleton file with its atlas (engine/skeleton.h), one animation
// track that advances with the engine's frames, drawn as the atlas regions of its pose.
//
// Time: the track advances in the node's own per-frame update, scheduled when the node enters the
// running scene and unscheduled when it leaves, so a lamp on a screen that has gone stays still.
// The pose is worked out only when something asks for it (drawing, the bounding box), so a
// skeleton nobody looks at costs one addition a frame.
//
// Drawing: slots in draw order, each attachment's region of its atlas page placed by its bone,
// tinted by the slot colour and the node's colour, laid on with the slot's blend. A node at scale 0,
// or whose pose lies wholly outside what the target shows, emits nothing.
#pragma once

#include "engine/node.h"
#include "engine/skeleton.h"

#include <memory>
#include <string>

namespace zel {

class SkeletonAnimation : public Node {
public:
    // Loads a skeleton file and its atlas by asset name (found like every asset). A missing or
    // malformed file gives an empty node (nothing drawn, zero box) and a debug line; never null
    // unless allocation fails. `scale` multiplies the skeleton's own units (before the node's scale).
    static SkeletonAnimation* createWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                 float scale = 1.0f);
    // Shows the setup pose (until the track, if any, advances again).
    void setToSetupPose();
    // No animation: the pose stays where it is.
    void clearTracks();
    // Plays `name` on `track` (only track 0 is used by the game) from time 0. An unknown name
    // leaves the pose and the current track as they are, logs a debug line, returns false.
    // Names are case-sensitive.
    bool setAnimation(int track, const std::string& name, bool loop);
    const std::string& animationName() const;  // empty when no track
    bool isLooping() const;
    // Seconds into the current animation: wrapped at its duration when looping, held at the end
    // when not; 0 without a track.
    float trackTime() const;
    bool isLoaded() const { return data_ != nullptr; }  // the files were read
    const std::string& skeletonFile() const { return skeletonFile_; }
    const std::string& atlasFile() const { return atlasFile_; }
    // Null for an empty node.
    const SkeletonData* skeletonData() const;

    // The box of what the current pose shows, in the parent's space (empty node: zero box).
    Rect getBoundingBox() const override;
    // The same box in the node's own space.
    Rect getContentBounds() const override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(DrawContext& ctx, const DrawState& state) const override;
    std::string displayedFile() const override { return skeletonFile_; }

    // Loaded files are shared by every node showing them while any is alive.
    struct Loaded;

protected:
    SkeletonAnimation() = default;

private:
    const SkeletonPose& pose() const;
    void showPose(const AnimationData* animation, double time, bool loop);

    std::string skeletonFile_, atlasFile_;
    float unitScale_ = 1;
    std::shared_ptr<const Loaded> data_;

    // The track: what plays and for how long it has played.
    const AnimationData* track_ = nullptr;
    bool loop_ = false;
    double time_ = 0;
    static const std::string kNoAnimation;

    // What the pose shows: an animation (null: the setup pose) at a time; worked out lazily.
    const AnimationData* poseAnimation_ = nullptr;
    double poseTime_ = 0;
    bool poseLoop_ = false;
    mutable bool poseValid_ = false;
    mutable SkeletonPose pose_;
};

} // namespace zel
