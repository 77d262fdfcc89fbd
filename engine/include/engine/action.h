// Timed actions run on one node each. Composite actions clone their inner actions, so one action
// object may be handed to `create` several times.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zel {

// Changes a node over time through action objects that are started, stepped until done and then
// stopped. An ActionInstant does its work in one step, while an ActionInterval sums frame time and
// works through update, which takes progress from 0 to 1. Composites and easing wrappers are
// actions themselves and hold the inner actions they drive. The inline clones go through create
// with the stored settings, so a copy begins with fresh run state.
class Node;
class Sprite;

class Action : public Ref {
public:
    // Gives a separate object that can run on another node. The inline overrides below pass only
    // creation settings, so a tag set with setTag is not carried over and has to be set again on
    // the copy.
    virtual Action* clone() const = 0;
    // An action with no opposite falls back to a plain copy. Reversing a MoveTo, for example,
    // gives a MoveTo with the same destination.
    virtual Action* reverse() const { return clone(); }
    // Overrides must call the base version, because this is where target_ gets set.
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Called once when the action ends or is removed early; the target is still alive.
    virtual void stop() { target_ = nullptr; }
    virtual void step(float dt) = 0;
    // t in [0, 1]
    virtual void update(float /*t*/) {}
    virtual bool isDone() const = 0;
    Node* getTarget() const { return target_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }

protected:
    Action() = default;
    // A plain pointer that takes no reference, so it does not keep the node alive. It is null
    // before the start and after stop, and getTarget returns null then.
    Node* target_ = nullptr;
    int tag_ = -1;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    // Clones that pass duration_ to create pick up the changed value. Animate, Repeat and the
    // easing wrappers rebuild from their own members instead, so there the change is not passed to
    // create.
    void setDuration(float d) { duration_ = d; }
    // The return type narrows at each level, so a copy can go straight into a Sequence or Spawn
    // without a cast.
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return clone(); }

protected:
    // Stays 0 unless set, which lets an instant take part in a timed composite without adding
    // time.
    float duration_ = 0;
};

// Actions with a duration, stepped once per frame. Custom timed actions derive from this.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float d);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    float getElapsed() const { return elapsed_; }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return clone(); }

protected:
    float elapsed_ = 0;
    bool firstTick_ = true;
    // The same time summed in double: float sums of 1/60 s are a frame off within half a minute,
    // so timing decisions use this one.
    double elapsedTime_ = 0;
};

class ActionInstant : public FiniteTimeAction {
public:
    // Clearing done_ lets the same object run again, as happens when an action is repeated.
    void startWithTarget(Node* target) override { FiniteTimeAction::startWithTarget(target); done_ = false; }
    // Ignores the frame time and hands update the end value 1. There is no check of done_, so
    // another step before a restart would run the effect again.
    void step(float) override { update(1); done_ = true; }
    // Only step sets this flag. A caller that runs update directly gets the effect, but isDone
    // still returns false.
    bool isDone() const override { return done_; }
    ActionInstant* clone() const override = 0;

protected:
    bool done_ = false;
};

// ---- Instants ------------------------------------------------------------------------------
class Show : public ActionInstant {
public:
    static Show* create();
    void update(float) override;
    Show* clone() const override { return create(); }
};
class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float) override;
    Hide* clone() const override { return create(); }
};
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& pos);
    void update(float) override;
    Place* clone() const override { return create(pos_); }
private:
    Vec2 pos_;
};
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    void update(float) override;
    // Copies the std::function, captures included. Values captured by copy are duplicated as they
    // are now, while captured pointers and references still lead to the same objects.
    CallFunc* clone() const override { return create(fn_); }
private:
    std::function<void()> fn_;
};
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();
    void update(float) override;
    RemoveSelf* clone() const override { return create(); }
};

// ---- Intervals -----------------------------------------------------------------------------
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);
    DelayTime* clone() const override { return create(duration_); }
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float d, const Vec2& to);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    MoveTo* clone() const override { return create(duration_, to_); }
private:
    // Only to_ is a setting. from_ belongs to one run, so clone leaves it out.
    Vec2 to_, from_;
};
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float d, const Vec2& delta);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    MoveBy* clone() const override { return create(duration_, delta_); }
    // Negates the offset and keeps the duration: a move by (10, 0) becomes a move by (-10, 0).
    MoveBy* reverse() const override { return create(duration_, -delta_); }
private:
    Vec2 delta_, start_, previous_;
};
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float d, const Vec2& delta, float height, int jumps);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    JumpBy* clone() const override { return create(duration_, delta_, height_, jumps_); }
protected:
    Vec2 delta_, start_, previous_;
    float height_ = 0;
    int jumps_ = 1;
};
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float d, const Vec2& to, float height, int jumps);
    void startWithTarget(Node* t) override;
    // Passes the destination and not the inherited delta_, so the copy aims at the same point
    // wherever its own node stands.
    JumpTo* clone() const override { return create(duration_, to_, height_, jumps_); }
private:
    Vec2 to_;
};
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float d, float s) { return create(d, s, s); }
    static ScaleTo* create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ScaleTo* clone() const override { return create(duration_, toX_, toY_); }
protected:
    float toX_ = 1, toY_ = 1, fromX_ = 1, fromY_ = 1;
};
class ScaleBy : public ScaleTo {
public:
    // Both overloads are declared again because a create in this class hides those of ScaleTo.
    static ScaleBy* create(float d, float s) { return create(d, s, s); }
    static ScaleBy* create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    // Copies the factors, not the inherited toX_ and toY_, which are the end scale of one
    // particular run.
    ScaleBy* clone() const override { return create(duration_, byX_, byY_); }
private:
    float byX_ = 1, byY_ = 1;
};
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float d, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RotateTo* clone() const override { return create(duration_, to_); }
private:
    float to_ = 0, from_ = 0, diff_ = 0;
};
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float d, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RotateBy* clone() const override { return create(duration_, by_); }
    // A turn by 90 degrees becomes a turn by -90 over the same time.
    RotateBy* reverse() const override { return create(duration_, -by_); }
private:
    float by_ = 0, from_ = 0;
};
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float d, std::uint8_t opacity);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    FadeTo* clone() const override { return create(duration_, to_); }
protected:
    std::uint8_t to_ = 255, from_ = 255;
};
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float d);
    // Overridden so that the copy is a FadeIn too; the inherited clone would return a plain
    // FadeTo.
    FadeIn* clone() const override { return create(duration_); }
};
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float d);
    FadeOut* clone() const override { return create(duration_); }
};
class TintTo : public ActionInterval {
public:
    static TintTo* create(float d, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    TintTo* clone() const override { return create(duration_, to_.r, to_.g, to_.b); }
private:
    Color3B to_, from_;
};

// Shows a list of frames (image files) in turn, `delay` seconds each.
struct Animation {
    std::vector<std::string> frames;
    float delayPerUnit = 0.1f;
    bool restoreOriginalFrame = false;
    // Sets restoreOriginalFrame to false; change it on the returned value before passing that to
    // Animate::create.
    static Animation fromFrames(std::vector<std::string> frames, float delay) { return {std::move(frames), delay, false}; }
};
class Animate : public ActionInterval {
public:
    static Animate* create(const Animation& animation);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    // Passes the whole Animation, so the delay and restoreOriginalFrame carry over with the frame
    // names.
    Animate* clone() const override { return create(animation_); }
    const Animation& getAnimation() const { return animation_; }
private:
    Animation animation_;
    // -1 matches no index in the frame list, so frame 0 still counts as a change at the start.
    int shown_ = -1;
    std::string original_;
};

// ---- Composites ----------------------------------------------------------------------------
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    Sequence* clone() const override;
    Sequence* reverse() const override;
    ~Sequence() override;
private:
    // The vector does not count references for these raw pointers, so the destructor has to give
    // up the ones held.
    std::vector<FiniteTimeAction*> actions_;
    // Durations of 1, 0 and 0.5 give 1, 1 and 1.5. An instant shares its end time with the action
    // before it, so time alone cannot tell whether it has run.
    std::vector<float> ends_;  // cumulative end time of each action
    std::size_t current_ = 0;
    // Tells an action that is next in line from one already started, as current_ is the same for
    // both.
    bool currentStarted_ = false;
};
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    Spawn* clone() const override;
    ~Spawn() override;
private:
    std::vector<FiniteTimeAction*> actions_;
    // One flag per entry of actions_, in the same order, because inner actions of different
    // lengths end at different times.
    std::vector<bool> finished_;
};
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* inner, unsigned times);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    Repeat* clone() const override { return create(inner_, times_); }
    ~Repeat() override;
private:
    FiniteTimeAction* inner_ = nullptr;
    // completed_ counts within one run and is not passed to clone, so a copy starts again with all
    // its rounds.
    unsigned times_ = 1, completed_ = 0;
    bool innerRunning_ = false;
};
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* inner);
    void startWithTarget(Node* t) override;
    // Replaces step rather than update, since an endless action has no end to measure progress
    // against.
    void step(float dt) override;
    // The action never ends by itself; it runs until it is removed from outside.
    bool isDone() const override { return false; }
    void stop() override;
    RepeatForever* clone() const override { return create(inner_); }
    ~RepeatForever() override;
private:
    ActionInterval* inner_ = nullptr;
};

// Easing wrappers (back: overshoot 1.70158; in-out scales it by 1.525).
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* t) override;
    void stop() override;
    void update(float t) override;
    ~ActionEase() override;
protected:
    bool initWithAction(ActionInterval* inner);
    // Maps linear progress to eased progress. The result may leave 0 to 1, so an inner update must
    // cope with values slightly below 0 or above 1.
    virtual float ease(float t) const = 0;
    ActionInterval* inner_ = nullptr;
};
class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* inner);
    EaseBackIn* clone() const override { return create(inner_); }
protected:
    float ease(float t) const override;
};
class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* inner);
    EaseBackOut* clone() const override { return create(inner_); }
protected:
    float ease(float t) const override;
};
class EaseBackInOut : public ActionEase {
public:
    static EaseBackInOut* create(ActionInterval* inner);
    EaseBackInOut* clone() const override { return create(inner_); }
protected:
    float ease(float t) const override;
};

namespace easing {
// Starts at 0 and ends at 1 but dips below 0 first: the usual back formula gives about -0.088 at t
// = 0.5, so a move by 100 would be near -8.8 there.
float backIn(float t);
// The mirror image of backIn, equal to 1 - backIn(1 - t). It passes 1 before settling, with about
// 1.088 at t = 0.5.
float backOut(float t);
// Overshoots at both ends, with each half of the time covering half the range. The larger
// overshoot makes up for that halving: about -0.1 at t = 0.25.
float backInOut(float t);
} // namespace easing

} // namespace zel
