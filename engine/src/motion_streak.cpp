// Motion streaks: the trail and its ribbon.
#include "engine/motion_streak.h"

#include "engine/draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zel {

namespace {
// Enough for several seconds of points at one a frame; older ones go first.
constexpr std::size_t kMaxPoints = 1024;
} // namespace

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& textureFile) {
    auto* s = new MotionStreak();
    // Kept above zero because draw divides each point's age by fade_ to get its alpha.
    s->fade_ = fade > 0 ? fade : 0.0001f;
    s->minSeg_ = std::max(minSeg, 0.0f);
    s->stroke_ = stroke;
    s->setColor(color);
    if (!textureFile.empty()) s->texture_ = TextureCache::instance().get(textureFile);
    s->autorelease();
    return s;
}

void MotionStreak::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void MotionStreak::update(float dt) {
    // Points are appended with age 0 and age together, so the oldest is at the front and expiry
    // only has to look there.
    for (auto& p : points_) p.age += dt;
    while (!points_.empty() && points_.front().age >= fade_) points_.pop_front();
    const Vec2 here = getPosition();
    // Spacing is by distance, not by frame: with minSeg_ 3, a node that moved 2 units since the
    // last point adds nothing yet. With minSeg_ above 0, a resting node adds no points while any
    // remain, so its trail fades out.
    if (points_.empty() || points_.back().position.distance(here) >= minSeg_) {
        points_.push_back({here, 0});
        if (points_.size() > kMaxPoints) points_.pop_front();
    }
}

void MotionStreak::draw(DrawContext& ctx, const DrawState& state) const {
    // The trail lives in the parent's space; the head follows the node even between updates.
    std::vector<Point> pts(points_.begin(), points_.end());
    const Vec2 here = getPosition();
    if (pts.empty() || pts.back().position.distance(here) > 0.01f) pts.push_back({here, 0});
    if (pts.size() < 2 || stroke_ <= 0) return;
    // Like a sprite, a streak whose image is missing shows nothing.
    if (texture_ && texture_->missing) return;

    DrawState parentState = state;
    // The points are in the parent's space but state.transform starts from this node's. Appending
    // the inverse cancels the node's own position, rotation and scale, which would otherwise be
    // applied twice.
    parentState.transform = state.transform.concat(getNodeToParentTransform().inverse());
    const Color3B& c = getColor();
    const float half = stroke_ / 2;
    const std::size_t n = pts.size();

    std::vector<Vec2> left(n), right(n);
    std::vector<Color4B> colors(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The direction at a point runs from its previous to its next neighbour, which smooths the
        // corners. The first and last points stand in for their absent neighbour.
        const Vec2 prev = pts[i > 0 ? i - 1 : i].position, next = pts[i + 1 < n ? i + 1 : i].position;
        Vec2 dir = next - prev;
        float len = dir.length();
        // Neighbours at the same spot give length 0, so a fixed direction avoids dividing by it.
        dir = len > 0 ? dir / len : Vec2(1, 0);
        const Vec2 normal{-dir.y, dir.x};
        left[i] = pts[i].position + normal * half;
        right[i] = pts[i].position - normal * half;
        const float alpha = std::clamp(1.0f - pts[i].age / fade_, 0.0f, 1.0f);
        colors[i] = Color4B{c.r, c.g, c.b, static_cast<std::uint8_t>(std::lround(alpha * 255))};
    }
    std::vector<Vertex> v;
    v.reserve((n - 1) * 6);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The texture runs from 0 at the oldest point to 1 at the head. The early return above
        // guarantees n >= 2, so n - 1 is never zero.
        const float v0 = static_cast<float>(i) / static_cast<float>(n - 1);
        const float v1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
        const Vertex a{left[i], {0, v0}, colors[i]}, b{right[i], {1, v0}, colors[i]};
        const Vertex cc{right[i + 1], {1, v1}, colors[i + 1]}, d{left[i + 1], {0, v1}, colors[i + 1]};
        v.insert(v.end(), {a, b, cc, a, cc, d});
    }
    ctx.drawTriangles(parentState, TrianglesCommand{texture_, v, blend_});
}

} // namespace zel
