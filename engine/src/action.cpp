// Timed actions. Intervals are driven by update(t) with t the fraction of their duration, so the
// composites can drive their children exactly, frame boundaries included.
#include "engine/action.h"

#include "engine/node.h"
#include "engine/scheduler.h"
#include "engine/sprite.h"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
// Hands the creator's reference to the autorelease pool, so whoever wants to keep an action from
// create() has to retain it.
template <class T>
T* autoreleased(T* a) {
    a->autorelease();
    return a;
}
float clamp01(double t) { return static_cast<float>(std::clamp(t, 0.0, 1.0)); }

// Composites keep their own clones of the inner actions.
template <class T>
T* keepClone(const T* a) {
    if (!a) return nullptr;
    // The clone belongs to the autorelease pool, so the retain below is what keeps it. Each holder
    // balances it with one release in its destructor.
    T* c = static_cast<T*>(a->clone());
    c->retain();
    return c;
}
} // namespace

// ---- Interval base ----------------------------------------------------------------------------

bool ActionInterval::initWithDuration(float d) {
    // A negative length counts as zero, and step() then goes straight to the end state.
    duration_ = std::max(d, 0.0f);
    return true;
}

// Winds the clock back to zero, which is what lets one action object run again, as the repeating
// actions do with their inner one.
void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    elapsedTime_ = 0;
    firstTick_ = true;
}

// Adds up time in a double, so that many small steps lose little, and turns it into a fraction:
// 0.5 s into a 2 s action calls update(0.25). A zero length goes to 1 without the division.
void ActionInterval::step(float dt) {
    elapsedTime_ += dt;
    elapsed_ = static_cast<float>(elapsedTime_);
    firstTick_ = false;
    // The frame that counts as the end (isDone) shows the end state exactly, not 0.9999997 of it.
    const bool atEnd = duration_ <= 0 || elapsedTime_ + kTimeEpsilon >= duration_;
    update(atEnd ? 1.0f : clamp01(elapsedTime_ / duration_));
}

// Not done before the first step, even at zero length, so such an action still gets its update(1).
bool ActionInterval::isDone() const { return !firstTick_ && elapsedTime_ + kTimeEpsilon >= duration_; }

// ---- Instants ---------------------------------------------------------------------------------

Show* Show::create() { return autoreleased(new Show()); }
// The instants ignore the fraction and act on each update. A zero-length child of a Sequence or
// Spawn gets exactly one update(1) per run, so it acts once.
void Show::update(float) { if (target_) target_->setVisible(true); }
Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) { if (target_) target_->setVisible(false); }
Place* Place::create(const Vec2& pos) {
    auto* a = new Place();
    a->pos_ = pos;
    return autoreleased(a);
}
void Place::update(float) { if (target_) target_->setPosition(pos_); }
CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->fn_ = std::move(fn);
    return autoreleased(a);
}
void CallFunc::update(float) {
    if (fn_) {
        // The callback may stop this very action; keep the function object alive meanwhile.
        auto fn = fn_;
        fn();
    }
}
RemoveSelf* RemoveSelf::create() { return autoreleased(new RemoveSelf()); }
void RemoveSelf::update(float) { if (target_) target_->removeFromParent(); }

// ---- Simple intervals -------------------------------------------------------------------------

DelayTime* DelayTime::create(float d) {
    auto* a = new DelayTime();
    a->initWithDuration(d);
    return autoreleased(a);
}

MoveTo* MoveTo::create(float d, const Vec2& to) {
    auto* a = new MoveTo();
    a->initWithDuration(d);
    a->to_ = to;
    return autoreleased(a);
}
// The start is read when the action starts, not when it is created, so within a Sequence the move
// sets out from where the earlier actions left the node.
void MoveTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getPosition();
}
void MoveTo::update(float t) {
    if (target_) target_->setPosition(from_ + (to_ - from_) * t);
}

MoveBy* MoveBy::create(float d, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(d);
    a->delta_ = delta;
    return autoreleased(a);
}
void MoveBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}
void MoveBy::update(float t) {
    if (!target_) return;
    // Relative moves stack with whatever else moves the node meanwhile.
    Vec2 current = target_->getPosition();
    // Whatever moved the node since the last update shifts the start by the same amount. With a
    // delta of 100 in x from 0, t = 0.5 puts the node at 50; if something else moves it to 60, the
    // start becomes 10 and t = 0.6 gives 70.
    start_ += current - previous_;
    Vec2 next = start_ + delta_ * t;
    target_->setPosition(next);
    previous_ = next;
}

JumpBy* JumpBy::create(float d, const Vec2& delta, float height, int jumps) {
    auto* a = new JumpBy();
    a->initWithDuration(d);
    a->delta_ = delta;
    a->height_ = height;
    a->jumps_ = std::max(jumps, 1);
    return autoreleased(a);
}
void JumpBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}
void JumpBy::update(float t) {
    if (!target_) return;
    // The fraction within the present hop; 4 · frac · (1 − frac) is a parabola, 0 at both ends and
    // 1 in the middle. Two jumps of height 40 at t = 0.25 give frac 0.5 and a rise of 40; at t =
    // 0.375 frac is 0.75 and the rise 30.
    float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    // Easing can pass t above 1, where the remainder would begin another hop; the arc stays flat
    // there instead.
    if (t >= 1.0f) frac = 0;
    float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    float x = delta_.x * t;
    Vec2 current = target_->getPosition();
    start_ += current - previous_;
    Vec2 next = start_ + Vec2(x, y);
    target_->setPosition(next);
    previous_ = next;
}

JumpTo* JumpTo::create(float d, const Vec2& to, float height, int jumps) {
    auto* a = new JumpTo();
    a->initWithDuration(d);
    a->to_ = to;
    a->height_ = height;
    a->jumps_ = std::max(jumps, 1);
    return autoreleased(a);
}
// Turns the destination into a delta from the present position and leaves the motion to
// JumpBy::update. The delta is worked out at each start, so a repeat that begins at the
// destination hops on the spot.
void JumpTo::startWithTarget(Node* t) {
    JumpBy::startWithTarget(t);
    delta_ = to_ - t->getPosition();
}

ScaleTo* ScaleTo::create(float d, float sx, float sy) {
    auto* a = new ScaleTo();
    a->initWithDuration(d);
    a->toX_ = sx;
    a->toY_ = sy;
    return autoreleased(a);
}
void ScaleTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    fromX_ = t->getScaleX();
    fromY_ = t->getScaleY();
}
void ScaleTo::update(float t) {
    if (target_) target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
}

ScaleBy* ScaleBy::create(float d, float sx, float sy) {
    auto* a = new ScaleBy();
    a->initWithDuration(d);
    a->byX_ = sx;
    a->byY_ = sy;
    return autoreleased(a);
}
// ScaleTo's start has to run first, as it reads the scale multiplied here. A node at 1.5 scaled by
// 2 ends at 3, and running the action again takes it to 6.
void ScaleBy::startWithTarget(Node* t) {
    ScaleTo::startWithTarget(t);
    toX_ = fromX_ * byX_;
    toY_ = fromY_ * byY_;
}

RotateTo* RotateTo::create(float d, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(d);
    a->to_ = degrees;
    return autoreleased(a);
}
void RotateTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getRotation();
    // Turn the short way round.
    diff_ = std::fmod(to_ - from_, 360.0f);
    // fmod leaves a value strictly between −360 and 360, so one correction is enough. From 350 to
    // 10 the difference is −340 and becomes 20; from 10 to 350 it is 340 and becomes −20. Exactly
    // 180 either way stays as it is.
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(float t) {
    if (target_) target_->setRotation(from_ + diff_ * t);
}

RotateBy* RotateBy::create(float d, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(d);
    a->by_ = degrees;
    return autoreleased(a);
}
// The angle is used whole, unlike in RotateTo: 720 makes two full turns.
void RotateBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getRotation();
}
void RotateBy::update(float t) {
    if (target_) target_->setRotation(from_ + by_ * t);
}

FadeTo* FadeTo::create(float d, std::uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(d);
    a->to_ = opacity;
    return autoreleased(a);
}
void FadeTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getOpacity();
}
void FadeTo::update(float t) {
    if (!target_) return;
    // Worked in float because the difference may be negative, and clamped because easing can carry
    // t outside 0 … 1, where the cast to a byte would not hold the value. From 255 to 0, t = 0.5
    // gives 127.5, rounded to 128.
    float v = static_cast<float>(from_) + (static_cast<float>(to_) - static_cast<float>(from_)) * t;
    target_->setOpacity(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))));
}
// Sets only the end value. The fade starts from the opacity the node has at that moment, so a node
// already at 255 shows no change.
FadeIn* FadeIn::create(float d) {
    auto* a = new FadeIn();
    a->initWithDuration(d);
    a->to_ = 255;
    return autoreleased(a);
}
FadeOut* FadeOut::create(float d) {
    auto* a = new FadeOut();
    a->initWithDuration(d);
    a->to_ = 0;
    return autoreleased(a);
}

TintTo* TintTo::create(float d, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto* a = new TintTo();
    a->initWithDuration(d);
    a->to_ = {r, g, b};
    return autoreleased(a);
}
void TintTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getColor();
}
void TintTo::update(float t) {
    if (!target_) return;
    auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (static_cast<float>(b) - a) * t));
    };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
}

Animate* Animate::create(const Animation& animation) {
    auto* a = new Animate();
    a->animation_ = animation;
    // The length follows from the frames: 4 frames at 0.1 s each make 0.4 s.
    a->initWithDuration(animation.delayPerUnit * static_cast<float>(animation.frames.size()));
    return autoreleased(a);
}
void Animate::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // No frame index equals −1, so the first update of a run sets a frame.
    shown_ = -1;
    if (auto* s = dynamic_cast<Sprite*>(t)) original_ = s->displayedFile();
}
void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    std::size_t n = animation_.frames.size();
    if (!sprite || n == 0) return;
    // Frame i shows from i·delay until (i+1)·delay; the last one shows once the time is up.
    double elapsed = static_cast<double>(t) * duration_;
    // The epsilon lets a time that rounding left just short of a boundary count as the next frame.
    // With 4 frames of 0.1 s, t = 0.5 gives index 2; t = 1 gives 4, which the clamp below brings
    // back to 3.
    int index = static_cast<int>(std::floor(elapsed / animation_.delayPerUnit + kTimeEpsilon));
    index = std::clamp(index, 0, static_cast<int>(n) - 1);
    // The sprite is touched only when the index changes, not on each update.
    if (index != shown_) {
        shown_ = index;
        sprite->setSpriteFrame(animation_.frames[static_cast<std::size_t>(index)]);
    }
}
// The original frame goes back before the base class's stop, because target_ is still needed here.
void Animate::stop() {
    if (animation_.restoreOriginalFrame && !original_.empty())
        if (auto* s = dynamic_cast<Sprite*>(target_)) s->setSpriteFrame(original_);
    ActionInterval::stop();
}

// ---- Sequence ---------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

// Copies the actions, skipping null ones, and keeps in ends_ the time at which each finishes,
// index for index with actions_. Lengths 1, 0 and 2 give ends 1, 1 and 3, and a total of 3.
Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    float total = 0;
    for (auto* a : actions) {
        if (!a) continue;
        s->actions_.push_back(keepClone(a));
        total += a->getDuration();
        s->ends_.push_back(total);
    }
    s->initWithDuration(total);
    return autoreleased(s);
}

Sequence::~Sequence() {
    for (auto* a : actions_) a->release();
}

Sequence* Sequence::clone() const {
    return create(std::vector<FiniteTimeAction*>(actions_.begin(), actions_.end()));
}

// Reverses each child and their order, so A, B becomes B reversed, then A reversed. create()
// clones the list, so the reversed children need to last only until it returns.
Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> rev;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) rev.push_back((*it)->reverse());
    return create(rev);
}

// No child starts here. Each starts when its turn comes, so it reads the node's state as its
// predecessor left it.
void Sequence::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    current_ = 0;
    currentStarted_ = false;
}

// Runs through as many children as the time covers, so a long frame skips none. With lengths 1, 0
// and 2, t = 0.5 is 1.5 s: the first two get update(1) and stop, and the third gets (1.5 − 1) / 2
// = 0.25.
void Sequence::update(float t) {
    double now = static_cast<double>(t) * duration_;
    // A second past the end puts the time beyond each child's end whatever the rounding, so all of
    // them finish.
    if (t >= 1.0f) now = duration_ + 1;
    while (current_ < actions_.size() && target_) {
        FiniteTimeAction* a = actions_[current_];
        Node* target = target_;
        if (!currentStarted_) {
            a->startWithTarget(target);
            currentStarted_ = true;
        }
        double end = ends_[current_];
        double start = end - a->getDuration();
        if (now + kTimeEpsilon >= end) {
            a->update(1);
            // update() may have stopped the whole sequence (a callback that stops the node's actions).
            if (!target_) return;
            a->stop();
            ++current_;
            currentStarted_ = false;
            continue;
        }
        a->update(clamp01((now - start) / a->getDuration()));
        break;
    }
}

void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) {
        // Cleared before the child's stop, so that a stop() arriving from within it does not stop
        // the child twice. Children that finished were stopped in update, and later ones have not
        // started.
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    ActionInterval::stop();
}

// ---- Spawn ------------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

// Lasts as long as its longest child; null entries are skipped and the rest are cloned.
Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    float longest = 0;
    for (auto* a : actions) {
        if (!a) continue;
        s->actions_.push_back(keepClone(a));
        longest = std::max(longest, a->getDuration());
    }
    s->initWithDuration(longest);
    return autoreleased(s);
}

Spawn::~Spawn() {
    for (auto* a : actions_) a->release();
}

Spawn* Spawn::clone() const { return create(std::vector<FiniteTimeAction*>(actions_.begin(), actions_.end())); }

void Spawn::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    finished_.assign(actions_.size(), false);
    for (auto* a : actions_) a->startWithTarget(t);
}

// Each child is driven by the same clock against its own length. With lengths 1 and 2, t = 0.75 is
// 1.5 s: the first gets update(1) and is stopped, the second gets 0.75. finished_ keeps a
// completed child from being updated or stopped again.
void Spawn::update(float t) {
    double now = static_cast<double>(t) * duration_;
    if (t >= 1.0f) now = duration_ + 1;
    for (std::size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        if (now + kTimeEpsilon >= a->getDuration()) {
            a->update(1);
            // The child's update may have stopped the whole Spawn, which has then already stopped
            // the children that were left.
            if (!target_) return;
            a->stop();
            finished_[i] = true;
        } else {
            a->update(clamp01(now / a->getDuration()));
        }
    }
}

// Before the first start finished_ is empty, so the size test passes over children that have not
// been started.
void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    ActionInterval::stop();
}

// ---- Repeat -----------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* inner, unsigned times) {
    auto* r = new Repeat();
    r->inner_ = keepClone(inner);
    r->times_ = times;
    // Multiplied in double, since the count may be as large as an unsigned allows. Without an
    // inner action the length is 0 and update does nothing.
    double total = inner ? static_cast<double>(inner->getDuration()) * times : 0;
    r->initWithDuration(static_cast<float>(total));
    return autoreleased(r);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    completed_ = 0;
    innerRunning_ = false;
}

void Repeat::update(float t) {
    if (!inner_) return;
    double d = inner_->getDuration();
    // Huge repeat counts (unsigned −1 means "until stopped") exceed float precision in t, so the
    // time comes from the elapsed seconds, not from the fraction.
    double now = t >= 1.0f ? static_cast<double>(d) * times_ + 1 : elapsedTime_;
    // Seconds come from elapsedTime_ only when step() drives this action. Inside a composite or an
    // ease only update(t) is called, so firstTick_ is still true and the time has to come from the
    // fraction.
    if (!firstTick_ && t < 1.0f) now = elapsedTime_;
    else if (t < 1.0f) now = static_cast<double>(t) * duration_;
    // A zero-length body would otherwise spin here; run it at most this often per frame.
    int guard = 1000;
    // Finishes as many rounds as the time covers. When the guard runs out, completed_ keeps the
    // count, so a later update carries on from there.
    while (completed_ < times_ && target_ && guard-- > 0) {
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        // Rounds lie end to end at multiples of the inner length. With d = 0.5 and 2 completed,
        // this one ends at 1.5; at 1.2 s the inner action gets (1.2 − 1.0) / 0.5 = 0.4.
        double end = d * (completed_ + 1.0);
        if (now + kTimeEpsilon >= end) {
            inner_->update(1);
            if (!target_) return;
            inner_->stop();
            innerRunning_ = false;
            ++completed_;
            continue;
        }
        inner_->update(clamp01((now - d * completed_) / d));
        break;
    }
}

void Repeat::stop() {
    if (innerRunning_ && inner_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

// ---- RepeatForever ----------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* inner) {
    auto* r = new RepeatForever();
    r->inner_ = keepClone(inner);
    return autoreleased(r);
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    if (inner_) inner_->startWithTarget(t);
}

// Lets the inner action keep its own clock and does not use the base class's. target_ is tested
// again after the inner step, because a callback in it may have stopped this action.
void RepeatForever::step(float dt) {
    if (!inner_ || !target_) return;
    inner_->step(dt);
    // One restart per frame at most, so a body of zero length cannot hang the frame.
    if (target_ && inner_->isDone()) {
        // The time left over goes into the next round so the rhythm does not drift: a 1 s body
        // that reaches 1.15 s starts again 0.15 s in. If more than a whole round is left over, the
        // rest is worked off one restart per step.
        float overshoot = static_cast<float>(inner_->getElapsed() - inner_->getDuration());
        Node* target = target_;
        inner_->stop();
        if (!target_) return;
        inner_->startWithTarget(target);
        // Stepped even with no time left over, so the new round's opening instants fire in this
        // frame, where the round begins (as Repeat does), not one frame late.
        inner_->step(std::max(overshoot, 0.0f));
    }
}

void RepeatForever::stop() {
    // An inner action without a target is not running, so it is not stopped a second time.
    if (inner_ && inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

// ---- Easing -----------------------------------------------------------------------------------

namespace easing {
// Pulls back below 0 before heading for 1: t = 0.5 gives about −0.088, and t = 1 gives (s + 1) − s
// = 1.
float backIn(float t) {
    const float s = 1.70158f;
    return t * t * ((s + 1) * t - s);
}
// The mirror of backIn, 1 − backIn(1 − t): it overshoots, about 1.088 at t = 0.5, and settles back
// to 1.
float backOut(float t) {
    const float s = 1.70158f;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}
// A backIn on the first half and a backOut on the second, each at half size and with a larger s.
// Both halves give 0.5 at t = 0.5, so the curve has no step there.
float backInOut(float t) {
    const float s = 1.70158f * 1.525f;
    t *= 2;
    if (t < 1) return (t * t * ((s + 1) * t - s)) / 2;
    t -= 2;
    return (t * t * ((s + 1) * t + s)) / 2 + 1;
}
} // namespace easing

// Takes its length from the inner action, so the ease changes only the pace within that time.
bool ActionEase::initWithAction(ActionInterval* inner) {
    inner_ = keepClone(inner);
    return initWithDuration(inner ? inner->getDuration() : 0);
}
ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}
void ActionEase::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    if (inner_) inner_->startWithTarget(t);
}
void ActionEase::stop() {
    if (inner_ && inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}
// Drives the inner action by fraction and does not step it, so the inner clock stays at zero. The
// curve may hand on values below 0 or above 1, but the end is passed as exactly 1, free of the
// curve's rounding.
void ActionEase::update(float t) {
    if (inner_) inner_->update(t >= 1.0f ? 1.0f : ease(t));
}

EaseBackIn* EaseBackIn::create(ActionInterval* inner) {
    auto* e = new EaseBackIn();
    e->initWithAction(inner);
    return autoreleased(e);
}
float EaseBackIn::ease(float t) const { return easing::backIn(t); }
EaseBackOut* EaseBackOut::create(ActionInterval* inner) {
    auto* e = new EaseBackOut();
    e->initWithAction(inner);
    return autoreleased(e);
}
float EaseBackOut::ease(float t) const { return easing::backOut(t); }
EaseBackInOut* EaseBackInOut::create(ActionInterval* inner) {
    auto* e = new EaseBackInOut();
    e->initWithAction(inner);
    return autoreleased(e);
}
float EaseBackInOut::ease(float t) const { return easing::backInOut(t); }

} // namespace zel
