// Scroll views: offsets and their range, finger drags that take the touch from the content, the
// glide after a flick, the spring back at the ends, timed scrolls, clipping and the scroll bar.
#include "engine/ui/scroll_view.h"

#include "engine/director.h"
#include "engine/draw.h"
#include "engine/event.h"
#include "engine/ui/button.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zel::ui {

namespace {

// The flick speed is measured over the finger's last tenth of a second, so a finger that rests
// before lifting does not fling the content.
constexpr double kFlickWindow = 0.1;
constexpr float kMinFlickSpeed = 30.0f;   // design units per second
constexpr float kGlideStopSpeed = 10.0f;
// The glide loses speed exponentially: a flick at v travels about v × kGlideTimeConstant.
constexpr float kGlideTimeConstant = 0.325f;
// Past an end the glide is braked hard before the spring back.
constexpr float kOvershootTimeConstant = 0.04f;
constexpr float kSpringBackSeconds = 0.3f;
// Pulled past an end, the content follows the finger at half speed, up to half the view.
constexpr float kPullResistance = 0.5f;
constexpr float kMaxPullFraction = 0.5f;
constexpr float kBarLingerSeconds = 0.5f;
constexpr float kBarThickness = 4.0f;
constexpr float kBarMargin = 5.0f;
constexpr float kBarMinLength = 8.0f;

double now() { return Director::getInstance()->getTime(); }

// One axis of a finger pull: the offset the finger asks for, shown with resistance past an end.
float pulled(float wanted, float lo, float hi, bool bounce, float viewExtent) {
    if (!bounce) return std::clamp(wanted, lo, hi);
    const float cap = kMaxPullFraction * viewExtent;
    if (wanted > hi) return hi + std::min((wanted - hi) * kPullResistance, cap);
    if (wanted < lo) return lo - std::min((lo - wanted) * kPullResistance, cap);
    return wanted;
}

} // namespace

ScrollView* ScrollView::create() {
    auto* view = new ScrollView();
    if (!view->init()) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool ScrollView::init() {
    container_ = Node::create();
    Node::addChild(container_, 0);
    guard_ = Node::create();
    Node::addChild(guard_, INT_MAX);

    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    guardListener_ = EventListenerTouchOneByOne::create();
    guardListener_->onTouchBegan = [this](Touch* t, Event*) { return pressBegan(t); };
    guardListener_->onTouchMoved = [this](Touch* t, Event* e) { pressMoved(t, e); };
    guardListener_->onTouchEnded = [this](Touch* t, Event*) { pressEnded(t, false); };
    guardListener_->onTouchCancelled = [this](Touch* t, Event*) { pressEnded(t, true); };
    dispatcher->addEventListenerWithSceneGraphPriority(guardListener_, guard_);

    // Asked after the content: restores what the guard hid, and keeps a press that no content
    // took from falling through to whatever lies under the view.
    auto* own = EventListenerTouchOneByOne::create();
    own->setSwallowTouches(true);
    own->onTouchBegan = [this](Touch* t, Event*) {
        restoreContentForTouch();
        return t->getId() == touchId_ && !dragging_;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(own, this);
    return true;
}

// ---- Sizes and offsets ------------------------------------------------------------------------

void ScrollView::setInnerContainerSize(const Size& size) {
    requestedInner_ = size;
    refreshContainerSize();
}

const Size& ScrollView::getInnerContainerSize() const { return container_->getContentSize(); }

const Vec2& ScrollView::getInnerContainerPosition() const { return container_->getPosition(); }

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    stopAutoScroll();
    // A finger that holds the content keeps its grip from the new place.
    if (dragging_) offsetAtPress_ += position - container_->getPosition();
    container_->setPosition(position);
}

void ScrollView::onContentSizeChanged() {
    if (container_) refreshContainerSize();
}

void ScrollView::refreshContainerSize() {
    const Size& view = getContentSize();
    const Size& old = container_->getContentSize();
    const Size inner(std::max(requestedInner_.width, view.width), std::max(requestedInner_.height, view.height));
    const Vec2 pos = container_->getPosition();
    const float top = pos.y + old.height;
    container_->setContentSize(inner);
    container_->setPosition(clampOffset({pos.x, top - inner.height}));
}

float ScrollView::minOffsetX() const {
    return std::min(0.0f, getContentSize().width - container_->getContentSize().width);
}

float ScrollView::minOffsetY() const {
    return std::min(0.0f, getContentSize().height - container_->getContentSize().height);
}

Vec2 ScrollView::clampOffset(Vec2 offset) const {
    return {std::clamp(offset.x, minOffsetX(), 0.0f), std::clamp(offset.y, minOffsetY(), 0.0f)};
}

bool ScrollView::outOfRange(const Vec2& offset) const { return clampOffset(offset) != offset; }

void ScrollView::moveContent(const Vec2& offset) {
    if (offset == container_->getPosition()) return;
    container_->setPosition(offset);
    scrollBarLinger_ = kBarLingerSeconds;
}

// ---- Children go into the inner container -----------------------------------------------------

void ScrollView::addChild(Node* child) { container_->addChild(child); }
void ScrollView::addChild(Node* child, int localZOrder) { container_->addChild(child, localZOrder); }
void ScrollView::addChild(Node* child, int localZOrder, int tag) { container_->addChild(child, localZOrder, tag); }
void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    container_->addChild(child, localZOrder, name);
}
void ScrollView::removeChild(Node* child, bool cleanup) { container_->removeChild(child, cleanup); }
void ScrollView::removeAllChildren() { container_->removeAllChildren(); }
Node* ScrollView::getChildByTag(int tag) const { return container_->getChildByTag(tag); }
Node* ScrollView::getChildByName(const std::string& name) const { return container_->getChildByName(name); }

// ---- Timed scrolls ----------------------------------------------------------------------------

void ScrollView::scrollToLeft(float seconds, bool attenuated) {
    startTimed({0, container_->getPositionY()}, seconds, attenuated);
}

void ScrollView::scrollToRight(float seconds, bool attenuated) {
    startTimed({minOffsetX(), container_->getPositionY()}, seconds, attenuated);
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startTimed({container_->getPositionX(), minOffsetY()}, seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startTimed({container_->getPositionX(), 0}, seconds, attenuated);
}

void ScrollView::startTimed(const Vec2& target, float seconds, bool attenuated) {
    // The finger has the content; it would snatch it back on its next move anyway.
    if (dragging_) return;
    motion_ = Motion::None;
    if (!(seconds > 0)) {
        moveContent(target);
        return;
    }
    timedFrom_ = container_->getPosition();
    timedTo_ = target;
    timedDuration_ = seconds;
    timedElapsed_ = 0;
    timedAttenuated_ = attenuated;
    motionStartFrame_ = Director::getInstance()->getTotalFrames();
    motion_ = Motion::Timed;
}

void ScrollView::stopAutoScroll() {
    motion_ = Motion::None;
    velocity_ = {};
}

// Back within range if a pull or a glide left the content past an end.
void ScrollView::settle() {
    motion_ = Motion::None;
    velocity_ = {};
    const Vec2 pos = container_->getPosition();
    if (outOfRange(pos)) startTimed(clampOffset(pos), kSpringBackSeconds, true);
}

void ScrollView::update(float dt) {
    // A listener in the content that swallowed a press kept the restore below it from running;
    // the content must not stay hidden into the drawing.
    restoreContentForTouch();
    if (scrollBarLinger_ > 0) scrollBarLinger_ = std::max(0.0f, scrollBarLinger_ - dt);
    if (dragging_ || Director::getInstance()->getTotalFrames() == motionStartFrame_) return;

    if (motion_ == Motion::Timed) {
        timedElapsed_ += dt;
        // Frame steps add up with rounding; the last frame of the duration must land exactly.
        const bool done = timedElapsed_ >= timedDuration_ - 1e-4f;
        const float t = done ? 1.0f : timedElapsed_ / timedDuration_;
        const float f = timedAttenuated_ ? 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t) : t;
        moveContent(done ? timedTo_ : timedFrom_ + (timedTo_ - timedFrom_) * f);
        if (done) motion_ = Motion::None;
        return;
    }

    if (motion_ == Motion::Glide) {
        Vec2 pos = container_->getPosition() + velocity_ * dt;
        const bool past = outOfRange(pos);
        velocity_ = velocity_ * std::exp(-dt / (past ? kOvershootTimeConstant : kGlideTimeConstant));
        if (past && !bounce_) {
            // The end stops the glide dead along the axis that hit it.
            const Vec2 c = clampOffset(pos);
            if (c.x != pos.x) velocity_.x = 0;
            if (c.y != pos.y) velocity_.y = 0;
            pos = c;
        } else if (past) {
            // No further past an end than a finger could pull it.
            const Size& view = getContentSize();
            const float capX = kMaxPullFraction * view.width, capY = kMaxPullFraction * view.height;
            pos = {std::clamp(pos.x, minOffsetX() - capX, capX), std::clamp(pos.y, minOffsetY() - capY, capY)};
        }
        moveContent(pos);
        if (velocity_.length() < kGlideStopSpeed) settle();
    }
}

// ---- Touches ----------------------------------------------------------------------------------

bool ScrollView::viewContains(const Vec2& world) const { return nodeContainsWorldPoint(this, world); }

void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (!enabled && touchId_ != -1) {
        const bool wasDragging = dragging_;
        touchId_ = -1;
        dragging_ = false;
        if (wasDragging) settle();
    }
}

// Content outside the window is clipped from view, so it must not take a press either. The only
// hook every widget honours is being shown, so the content is hidden while the listeners below
// the guard are asked, and shown again by the view's own listener, which is asked right after them.
void ScrollView::hideContentFromTouch() {
    if (!container_->isVisible()) return;
    container_->setVisible(false);
    contentHiddenForTouch_ = true;
}

void ScrollView::restoreContentForTouch() {
    if (!contentHiddenForTouch_) return;
    contentHiddenForTouch_ = false;
    container_->setVisible(true);
}

bool ScrollView::pressBegan(Touch* touch) {
    restoreContentForTouch();
    if (!isRunning() || !isShown()) return false;
    const Vec2 world = touch->getLocation();
    if (!viewContains(world)) {
        hideContentFromTouch();
        return false;
    }
    if (!touchEnabled_) return false;
    // A new press always takes over: one whose end never arrived (input switched off meanwhile)
    // must not lock the view.
    if (dragging_) settle();
    stopAutoScroll();
    touchId_ = touch->getId();
    dragging_ = false;
    pressStart_ = convertToNodeSpace(world);
    offsetAtPress_ = container_->getPosition();
    samples_.assign(1, Sample{now(), pressStart_});
    return true;
}

void ScrollView::pressMoved(Touch* touch, Event* event) {
    if (touch->getId() != touchId_) return;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    const double t = now();
    samples_.push_back({t, p});
    while (samples_.size() > 2 && samples_[1].time < t - kFlickWindow) samples_.erase(samples_.begin());

    const Vec2 moved = p - pressStart_;
    const Vec2 along(scrollsX() ? moved.x : 0, scrollsY() ? moved.y : 0);
    if (!dragging_) {
        if (std::max(std::fabs(along.x), std::fabs(along.y)) <= kDragThreshold) return;
        dragging_ = true;
        takeTouch(touch);
    }
    const Size& view = getContentSize();
    const Vec2 wanted = offsetAtPress_ + along;
    moveContent({pulled(wanted.x, minOffsetX(), 0, bounce_, view.width),
                 pulled(wanted.y, minOffsetY(), 0, bounce_, view.height)});
    if (event) event->stopPropagation();
}

// Every other listener still holding the touch (the pressed button first of all) is told it is
// cancelled, so the release after a drag clicks nothing.
void ScrollView::takeTouch(Touch* touch) {
    RefPtr<ScrollView> keep(this);
    guardListener_->setEnabled(false);
    Director::getInstance()->getEventDispatcher()->dispatchTouch(EventDispatcher::TouchPhase::Cancelled, touch);
    guardListener_->setEnabled(true);
}

void ScrollView::pressEnded(Touch* touch, bool cancelled) {
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    if (!dragging_) return;
    dragging_ = false;
    if (cancelled || !inertia_) {
        settle();
        return;
    }
    // The release point is the last sample of the flick.
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    const double t = now();
    samples_.push_back({t, p});
    std::size_t first = 0;
    while (first + 1 < samples_.size() && samples_[first].time < t - kFlickWindow) ++first;
    const double span = t - samples_[first].time;
    Vec2 v;
    if (span > 1e-9) {
        const Vec2 d = p - samples_[first].point;
        v = Vec2(scrollsX() ? d.x : 0, scrollsY() ? d.y : 0) / static_cast<float>(span);
    }
    samples_.clear();
    if (v.length() < kMinFlickSpeed) {
        settle();
        return;
    }
    velocity_ = v;
    motion_ = Motion::Glide;
    motionStartFrame_ = Director::getInstance()->getTotalFrames();
}

void ScrollView::onEnter() {
    Node::onEnter();
    // A removal with cleanup unschedules it; entering again must bring it back.
    scheduleUpdate();
}

void ScrollView::onExit() {
    restoreContentForTouch();
    touchId_ = -1;
    if (dragging_) {
        dragging_ = false;
        settle();
    }
    Node::onExit();
}

// ---- Drawing ----------------------------------------------------------------------------------

bool ScrollView::isScrollBarShown() const {
    if (!scrollBarEnabled_ || scrollBarOpacity_ == 0 || !(scrollBarLinger_ > 0)) return false;
    return (scrollsX() && minOffsetX() < 0) || (scrollsY() && minOffsetY() < 0);
}

void ScrollView::drawSubtree(DrawContext& ctx, const DrawState& state) const {
    const Size& view = getContentSize();
    ctx.beginStencil(1.0f);
    ctx.fillRect(state, Rect(0, 0, view.width, view.height), Color4B{255, 255, 255, 255});
    ctx.beginClipped(false);
    Node::drawSubtree(ctx, state);
    if (isScrollBarShown()) {
        const Color4B colour{scrollBarColor_.r, scrollBarColor_.g, scrollBarColor_.b, scrollBarOpacity_};
        const Size& inner = container_->getContentSize();
        const Vec2& pos = container_->getPosition();
        if (scrollsX() && minOffsetX() < 0) {
            const float room = std::max(0.0f, view.width - 2 * kBarMargin);
            const float length = std::min(room, std::max(kBarMinLength, room * view.width / inner.width));
            const float f = std::clamp(pos.x / minOffsetX(), 0.0f, 1.0f);
            ctx.fillRect(state, Rect(kBarMargin + f * (room - length), kBarMargin, length, kBarThickness), colour);
        }
        if (scrollsY() && minOffsetY() < 0) {
            const float room = std::max(0.0f, view.height - 2 * kBarMargin);
            const float length = std::min(room, std::max(kBarMinLength, room * view.height / inner.height));
            // 0 with the top end shown (offset minY), 1 with the bottom end shown (offset 0).
            const float f = std::clamp(1.0f - pos.y / minOffsetY(), 0.0f, 1.0f);
            ctx.fillRect(state,
                         Rect(view.width - kBarMargin - kBarThickness, kBarMargin + (1.0f - f) * (room - length),
                              kBarThickness, length),
                         colour);
        }
    }
    ctx.endClip();
}

} // namespace zel::ui
