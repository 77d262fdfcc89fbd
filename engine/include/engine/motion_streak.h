// A motion streak: a ribbon that follows the node as it moves and fades out behind it (a finger's
// swipe trail). The trail is recorded in the parent's space on the engine's frames while the node
// runs; the texture is stretched across the ribbon's width and along its length.
#pragma once

#include "engine/node.h"
#include "engine/sprite.h"

#include <deque>
#include <string>

namespace zel {

class MotionStreak : public Node {
public:
    // `fade`: seconds a trail point lives; `minSeg`: the distance the node must move before a new
    // point is recorded; `stroke`: the ribbon's width; `color`: its tint (also setColor).
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& textureFile);

    // Forgets the trail, so the next point starts a new ribbon (after a jump, say).
    void reset() { points_.clear(); }
    std::size_t getPointCount() const { return points_.size(); }
    float getFadeTime() const { return fade_; }
    float getMinSeg() const { return minSeg_; }
    float getStroke() const { return stroke_; }
    void setStroke(float stroke) { stroke_ = stroke; }
    const TextureHandle& getTexture() const { return texture_; }
    void setBlendFunc(const BlendFunc& b) { blend_ = b; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    std::string displayedFile() const override { return texture_ ? texture_->file : std::string(); }
    void onEnter() override;
    void update(float dt) override;
    void draw(DrawContext& ctx, const DrawState& state) const override;

protected:
    MotionStreak() = default;

private:
    struct Point {
        Vec2 position;  // parent space
        float age;      // seconds
    };
    std::deque<Point> points_;
    TextureHandle texture_;
    float fade_ = 0.5f, minSeg_ = 1, stroke_ = 10;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
};

} // namespace zel
