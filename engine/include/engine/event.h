// Input: touches and keys, listeners attached to nodes, and the dispatcher that asks the node
// drawn on top first.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/ref.h"

#include <functional>
#include <set>
#include <vector>

namespace zel {

class Node;

// Engine key codes. Only the back key matters to the game; the desktop maps Esc/Backspace to it.
namespace KeyCode {
inline constexpr int KEY_NONE = 0;
inline constexpr int KEY_BACK = 6;
inline constexpr int KEY_ENTER = 35;
inline constexpr int KEY_SPACE = 59;
} // namespace KeyCode

class Touch {
public:
    int getId() const { return id_; }
    // Design ("GL") coordinates, origin bottom left.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }
    // View pixels, origin top left.
    Vec2 getLocationInView() const { return view_; }
    Vec2 getPreviousLocationInView() const { return prevView_; }

    void setTouchInfo(int id, Vec2 viewPoint, bool first);

private:
    int id_ = 0;
    Vec2 view_, prevView_, startView_;
};

class Event {
public:
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    bool stopped_ = false;
};

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, Keyboard };
    Type getType() const { return type_; }
    Node* getAssociatedNode() const { return node_; }
    bool isRegistered() const { return registered_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

protected:
    explicit EventListener(Type t) : type_(t) {}

private:
    friend class EventDispatcher;
    Type type_;
    Node* node_ = nullptr;
    bool registered_ = false;
    bool enabled_ = true;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    // A claimed touch is not offered to the listeners below.
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }

private:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    friend class EventDispatcher;
    bool swallow_ = false;
    std::set<int> claimed_;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(int keyCode, Event*)> onKeyPressed;
    std::function<void(int keyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

class EventDispatcher {
public:
    // The listener reacts while `node` is in the running scene; it is removed with the node.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    std::size_t listenerCount() const;

    // The global switch: while off, no touch or key reaches any listener.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // A popup that takes every new touch, whatever is drawn above it: while `root` is set and in
    // the running scene, a touch that begins is offered only to the listeners of `root` and its
    // descendants (touches claimed before go on to their end as usual), and typed text reaches no
    // field outside it (TextInput). Keys are not affected. Null lifts it, and so does `root`
    // leaving the running scene: a popup gone with its scene never locks the next one.
    void setModalRoot(Node* root);
    // Lifts it if `root` is the one set (in effect or not): for an owner letting go of its own.
    void clearModalRoot(const Node* root);
    // The root in effect now, or null.
    Node* getModalRoot() const;
    // False only for a node outside the root in effect.
    bool reachesNode(const Node* node) const;

    enum class TouchPhase { Began, Moved, Ended, Cancelled };
    // Returns the id of the node whose listener claimed the touch (Began) or was given it (the
    // other phases) first; 0 when none did.
    std::uint64_t dispatchTouch(TouchPhase phase, Touch* touch);
    void dispatchKey(int keyCode, bool pressed);

private:
    // Listeners of the running scene, the node drawn on top first.
    std::vector<RefPtr<EventListener>> listenersInPriorityOrder(EventListener::Type type, bool newTouch = false) const;

    std::vector<RefPtr<EventListener>> listeners_;
    // Held as a Ref so that this header needs no Node; kept alive so it can never dangle.
    RefPtr<Ref> modalHold_;
    Node* modalRoot_ = nullptr;
    bool enabled_ = true;
};

} // namespace zel
