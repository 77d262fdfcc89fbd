// Progress indicators and their fill actions.
#include "engine/ui/progress.h"

#include "engine/event_log.h"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
float clampTo(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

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

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = RefPtr<Sprite>(sprite);
    setContentSize(sprite ? sprite->getContentSize() : Size());
}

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
        const float m = reverse_ ? 1 - midpoint : midpoint;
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
    return {{midpoint_.x * size.width, midpoint_.y * size.height}, reverse_ ? -degrees : degrees};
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
    if (timer_) timer_->setPercentage(from_);
}

void ProgressFromTo::update(float t) {
    if (timer_ && target_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

} // namespace zel
