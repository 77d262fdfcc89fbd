// Scroll views: a window (the node's content size) onto a larger inner container that the finger
// drags along one or both axes, with bounce at the ends, a glide after a flick, timed scrolls to
// the ends, and an optional scroll bar.
//
// Content goes into the inner container; through a ScrollView pointer, addChild, removeChild and
// the child look-ups act on it. The container's position is the content's offset: for a horizontal
// view x runs from 0 (left end shown) down to view width − inner width (right end shown); for a
// vertical one y runs from view height − inner height (top end shown) up to 0 (bottom end shown).
//
// Touches: a press on the view goes to the content as usual (a button under the finger is pressed).
// Once the finger has moved more than a few units along a scrolling axis the view takes the touch:
// every other listener holding it gets a cancel, so the button under a drag is never clicked. A
// press on the view that no content takes is swallowed, as for any widget. Content scrolled out of
// the window is clipped from drawing and takes no touches.
#pragma once

#include "engine/math.h"
#include "engine/node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel {

class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

class ScrollView : public Node {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };

    static ScrollView* create();
    bool init() override;

    // Direction decides which axes the finger scrolls; the timed scrolls below move their own axis
    // whatever it is.
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }

    // Never smaller than the view: a smaller size is stretched to the view's along that axis.
    // The content's top-left corner stays where it was, then the offset is brought within range.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    Node* getInnerContainer() const { return container_; }
    // Places the content at once, without clamping (a glide or timed scroll in progress stops).
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    void removeChild(Node* child, bool cleanup = true);
    void removeAllChildren();
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;

    // Whether the finger may pull the content past an end (it springs back on release).
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }
    // Whether the finger scrolls the view at all; the content's own buttons work either way.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Whether a flick keeps the content gliding after the finger lifts.
    void setInertiaScrollEnabled(bool enabled) { inertia_ = enabled; }
    bool isInertiaScrollEnabled() const { return inertia_; }

    // The bar shows while the content moves and shortly after; opacity 0 never shows it.
    void setScrollBarEnabled(bool enabled) { scrollBarEnabled_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    void setScrollBarOpacity(std::uint8_t opacity) { scrollBarOpacity_ = opacity; }
    std::uint8_t getScrollBarOpacity() const { return scrollBarOpacity_; }
    void setScrollBarColor(const Color3B& color) { scrollBarColor_ = color; }
    const Color3B& getScrollBarColor() const { return scrollBarColor_; }
    // Whether the bar would be drawn this frame.
    bool isScrollBarShown() const;

    // Timed scrolls to an end. With attenuation the content starts fast and slows into place;
    // without it moves at an even pace. A time of 0 (or less) jumps at once. A touch on the view
    // stops a timed scroll where it is.
    void scrollToLeft(float seconds, bool attenuated);
    void scrollToRight(float seconds, bool attenuated);
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void jumpToLeft() { scrollToLeft(0, false); }
    void jumpToRight() { scrollToRight(0, false); }
    void jumpToTop() { scrollToTop(0, false); }
    void jumpToBottom() { scrollToBottom(0, false); }
    void stopAutoScroll();

    bool isDragging() const { return dragging_; }
    // Dragged, gliding, springing back or in a timed scroll.
    bool isScrolling() const { return dragging_ || motion_ != Motion::None; }

    // Offsets the content may rest at: x in [minX, 0], y in [minY, 0].
    float minOffsetX() const;
    float minOffsetY() const;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void drawSubtree(DrawContext& ctx, const DrawState& state) const override;

    // How far the finger must travel along a scrolling axis before the view takes the touch.
    static constexpr float kDragThreshold = 8.0f;

protected:
    ScrollView() = default;
    void onContentSizeChanged() override;

private:
    enum class Motion { None, Timed, Glide };

    bool scrollsX() const { return direction_ == Direction::HORIZONTAL || direction_ == Direction::BOTH; }
    bool scrollsY() const { return direction_ == Direction::VERTICAL || direction_ == Direction::BOTH; }
    bool viewContains(const Vec2& world) const;
    Vec2 clampOffset(Vec2 offset) const;
    bool outOfRange(const Vec2& offset) const;
    void moveContent(const Vec2& offset);
    void startTimed(const Vec2& target, float seconds, bool attenuated);
    void settle();
    void refreshContainerSize();

    // Touch handling (see the file comment).
    bool pressBegan(Touch* touch);
    void pressMoved(Touch* touch, Event* event);
    void pressEnded(Touch* touch, bool cancelled);
    void takeTouch(Touch* touch);
    void hideContentFromTouch();
    void restoreContentForTouch();

    Node* container_ = nullptr;
    // Asked before the content (drawn over it, draws nothing), so the view sees every touch first.
    Node* guard_ = nullptr;
    EventListenerTouchOneByOne* guardListener_ = nullptr;

    Direction direction_ = Direction::HORIZONTAL;
    Size requestedInner_;
    bool bounce_ = false;
    bool touchEnabled_ = true;
    bool inertia_ = true;
    bool scrollBarEnabled_ = true;
    std::uint8_t scrollBarOpacity_ = 100;
    Color3B scrollBarColor_{52, 65, 65};
    float scrollBarLinger_ = 0;

    // The press being tracked.
    int touchId_ = -1;
    bool dragging_ = false;
    Vec2 pressStart_;        // the finger, in the view's space
    Vec2 offsetAtPress_;     // the content's offset when the drag origin was taken
    // Recent finger positions (view space) with their times, for the speed of a flick.
    struct Sample {
        double time;
        Vec2 point;
    };
    std::vector<Sample> samples_;
    bool contentHiddenForTouch_ = false;

    Motion motion_ = Motion::None;
    Vec2 timedFrom_, timedTo_;
    float timedDuration_ = 0, timedElapsed_ = 0;
    // Like every action, a motion counts from the frame after the one that started it.
    std::uint64_t motionStartFrame_ = 0;
    bool timedAttenuated_ = false;
    Vec2 velocity_;
};

} // namespace ui

} // namespace zel
