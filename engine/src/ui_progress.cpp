// Progress indicators and their fill actions.
#include "engine/ui/progress.h"

#include "engine/draw.h"
#include "engine/event_log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace zel {

namespace {
// Shows part of a sprite in proportion to a percentage, as a bar cut from its image or as a pie
// sweep built from triangles, and animates that percentage over time. The setters clamp their
// input, so the geometry can rely on a midpoint inside the sprite. When drawing, barVisibleRect
// supplies the rectangle of a bar, and radialSweep the centre and signed angle of a pie. The two
// actions look up their indicator in startWithTarget and then move it through setPercentage, so
// startWithTarget has to run before update.
float clampTo(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// A null target passes quietly, while a node of another type is logged. Either way the action
// keeps a null timer and its updates do nothing.
ProgressTimer* progressTarget(Node* target, const char* action) {
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    if (!timer && target)
        logDebug(std::string(action) + " runs on a " + target->className() + ", not a progress indicator: nothing fills");
    return timer;
}
} // namespace

// ---- ProgressTimer ----------------------------------------------------------------------------

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* p = new ProgressTimer();
    p->setSprite(sprite);
    p->autorelease();
    return p;
}

// A null sprite is allowed: the content size becomes empty and draw returns early.
void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = RefPtr<Sprite>(sprite);
    setContentSize(sprite ? sprite->getContentSize() : Size());
}

// NaN becomes 0 here, because clampTo sends it to the low bound; std::clamp alone would let it
// through.
void ProgressTimer::setPercentage(float percentage) { percentage_ = clampTo(percentage, 0, 100); }

void ProgressTimer::setMidpoint(const Vec2& m) { midpoint_ = {clampTo(m.x, 0, 1), clampTo(m.y, 0, 1)}; }

void ProgressTimer::setBarChangeRate(const Vec2& r) { barChangeRate_ = {clampTo(r.x, 0, 1), clampTo(r.y, 0, 1)}; }

Rect ProgressTimer::barVisibleRect() const {
    const Size size = sprite_ ? sprite_->getContentSize() : Size();
    const float alpha = percentage_ / 100.0f;
    // Along each axis the shown length runs from all (rate 0) to `alpha` of the sprite (rate 1),
    // placed so that the midpoint keeps its relative place inside the shown part: a midpoint at 0
    // grows from the low edge, at 1 from the high edge, at 0.5 from the centre outwards.
    auto span = [&](float midpoint, float rate, float extent, float& start, float& length) {
        const float fraction = rate * alpha + (1 - rate);
        // Reversing mirrors the midpoint on both axes, so growth from the low edge becomes growth
        // from the high edge. A midpoint of 0.5 looks the same either way.
        const float m = reverse_ ? 1 - midpoint : midpoint;
        // At 25 percent with midpoint 0.5, rate 1 and extent 200, the fraction is 0.25, the start
        // 0.5 * 0.75 * 200 = 75 and the length 50.
        start = m * (1 - fraction) * extent;
        length = fraction * extent;
    };
    Rect r;
    span(midpoint_.x, barChangeRate_.x, size.width, r.origin.x, r.size.width);
    span(midpoint_.y, barChangeRate_.y, size.height, r.origin.y, r.size.height);
    return r;
}

ProgressTimer::Sweep ProgressTimer::radialSweep() const {
    const Size size = sprite_ ? sprite_->getContentSize() : Size();
    const float degrees = percentage_ * 3.6f;
    // The sign carries the direction: 25 percent gives 90 degrees, or -90 when reversed.
    return {{midpoint_.x * size.width, midpoint_.y * size.height}, reverse_ ? -degrees : degrees};
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {

// The point where a ray from `c` in direction `d` leaves the rectangle (0, 0)–(w, h); `c` lies
// inside it.
Vec2 exitPoint(Vec2 c, Vec2 d, float w, float h) {
    float t = std::numeric_limits<float>::infinity();
    if (d.x > 1e-6f) t = std::min(t, (w - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (h - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
    // A direction too short on both axes meets no edge and leaves t infinite; the ray then ends at
    // its own start.
    if (!std::isfinite(t)) t = 0;
    return {c.x + d.x * t, c.y + d.y * t};
}

} // namespace

void ProgressTimer::draw(DrawContext& ctx, const DrawState& state) const {
    if (!sprite_) return;
    const TextureHandle& texture = sprite_->getTexture();
    // At 0 percent nothing is drawn, even with both change rates at 0, where barVisibleRect would
    // give the whole sprite.
    if (!texture || texture->missing || percentage_ <= 0) return;
    const Rect& tr = sprite_->getTextureRect();
    const Size size = sprite_->getContentSize();
    // The scales and texture coordinates below divide by the content size.
    if (tr.size.width <= 0 || tr.size.height <= 0 || size.width <= 0 || size.height <= 0) return;
    const Color3B& c = getColor();
    const Color4B colour{c.r, c.g, c.b, 255};

    if (type_ == Type::BAR) {
        const Rect shown = barVisibleRect();
        if (shown.size.width <= 0 || shown.size.height <= 0) return;
        // Content space has y up, the image's pixels y down.
        const float sx = tr.size.width / size.width, sy = tr.size.height / size.height;
        const Rect source(tr.origin.x + shown.origin.x * sx,
                          tr.origin.y + (size.height - shown.origin.y - shown.size.height) * sy,
                          shown.size.width * sx, shown.size.height * sy);
        ctx.drawImage(state, ImageCommand{texture, source, shown, colour, sprite_->getBlendFunc()});
        return;
    }

    if (percentage_ >= 100) {
        ctx.drawImage(state, ImageCommand{texture, tr, Rect(0, 0, size.width, size.height), colour, sprite_->getBlendFunc()});
        return;
    }
    const float w = size.width, h = size.height;
    const Sweep sweep = radialSweep();
    // The sign moves into a mirrored x axis, so the angles below run upwards from 0 in both
    // directions.
    const float mirror = sweep.degrees < 0 ? -1.0f : 1.0f;
    const float sweepRad = std::fabs(sweep.degrees) * std::numbers::pi_v<float> / 180.0f;
    // Clockwise from 12 o'clock (counter-clockwise mirrored), so angle a points at (sin a, cos a).
    auto direction = [&](float a) { return Vec2{mirror * std::sin(a), std::cos(a)}; };
    // The inverse of direction, shifted from atan2's range to 0 up to a full turn. From centre
    // (50, 50), corner (0, 0) gives -135 degrees, hence 225.
    auto angleOf = [&](Vec2 p) {
        float a = std::atan2(mirror * (p.x - sweep.centre.x), p.y - sweep.centre.y);
        if (a < 0) a += 2 * std::numbers::pi_v<float>;
        return a;
    };
    // The outline of the slice: where it starts, the corners it passes, where it ends. For 25
    // percent of a 100 by 100 sprite about its centre that is (50, 100), (100, 100), (100, 50),
    // which makes two triangles.
    std::vector<std::pair<float, Vec2>> rim;
    rim.emplace_back(0.0f, exitPoint(sweep.centre, direction(0), w, h));
    for (Vec2 corner : {Vec2{0, 0}, Vec2{w, 0}, Vec2{0, h}, Vec2{w, h}}) {
        const float a = angleOf(corner);
        // A corner lying on the centre has angle 0 and is left out.
        if (a > 0 && a < sweepRad) rim.emplace_back(a, corner);
    }
    rim.emplace_back(sweepRad, exitPoint(sweep.centre, direction(sweepRad), w, h));
    // Corners were added in no angular order, and the fan joins neighbours in the list.
    std::sort(rim.begin(), rim.end(), [](const auto& l, const auto& r) { return l.first < r.first; });

    const float tw = texture->size.width > 0 ? texture->size.width : tr.size.width;
    const float th = texture->size.height > 0 ? texture->size.height : tr.size.height;
    auto vertex = [&](Vec2 p) {
        const Vec2 uv{(tr.origin.x + p.x / w * tr.size.width) / tw, (tr.origin.y + (1 - p.y / h) * tr.size.height) / th};
        return Vertex{p, uv, colour};
    };
    std::vector<Vertex> vertices;
    vertices.reserve((rim.size() - 1) * 3);
    for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
        vertices.push_back(vertex(sweep.centre));
        vertices.push_back(vertex(rim[i].second));
        vertices.push_back(vertex(rim[i + 1].second));
    }
    ctx.drawTriangles(state, TrianglesCommand{texture, vertices, sprite_->getBlendFunc()});
}

void ProgressTimer::setOpacity(std::uint8_t o) {
    Node::setOpacity(o);
    if (sprite_) sprite_->setOpacity(o);
}

void ProgressTimer::setColor(const Color3B& c) {
    Node::setColor(c);
    if (sprite_) sprite_->setColor(c);
}

// ---- Fill actions -----------------------------------------------------------------------------

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* a = new ProgressTo();
    a->initWithDuration(duration);
    a->to_ = clampTo(percent, 0, 100);
    a->autorelease();
    return a;
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = progressTarget(target, "ProgressTo");
    // Read when the action starts, not when it is created, so the fill continues from the value
    // shown at that moment.
    from_ = timer_ ? timer_->getPercentage() : 0;
}

void ProgressTo::update(float t) {
    if (timer_ && target_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float from, float to) {
    auto* a = new ProgressFromTo();
    a->initWithDuration(duration);
    a->from_ = clampTo(from, 0, 100);
    a->to_ = clampTo(to, 0, 100);
    a->autorelease();
    return a;
}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = progressTarget(target, "ProgressFromTo");
    // The starting value shows at once, without waiting for the first update.
    if (timer_) timer_->setPercentage(from_);
}

void ProgressFromTo::update(float t) {
    if (timer_ && target_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

} // namespace zel
