// Touch and key dispatch in scene-graph priority: the node drawn on top is asked first.
#include "engine/event.h"

#include "engine/director.h"
#include "engine/node.h"

#include <algorithm>
#include <unordered_map>

namespace zel {

Vec2 Touch::getLocation() const { return Director::getInstance()->getOpenGLView()->viewToDesign(view_); }
Vec2 Touch::getPreviousLocation() const { return Director::getInstance()->getOpenGLView()->viewToDesign(prevView_); }
Vec2 Touch::getStartLocation() const { return Director::getInstance()->getOpenGLView()->viewToDesign(startView_); }

// The first report sets all three points alike, so a new touch starts with no movement. Later
// reports must copy the current point to the previous one before overwriting it, and they leave
// the start point alone.
void Touch::setTouchInfo(int id, Vec2 viewPoint, bool first) {
    id_ = id;
    if (first) {
        startView_ = prevView_ = view_ = viewPoint;
    } else {
        prevView_ = view_;
        view_ = viewPoint;
    }
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

// The registered_ flag keeps a listener from being entered twice or tied to a second node; it must
// be removed before it can be added again.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->registered_) return;
    listener->node_ = node;
    listener->registered_ = true;
    listeners_.emplace_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    // The flag is cleared as well as the entry erased, because a dispatch in progress walks its
    // own copy of the list and skips listeners by this flag. The erase comes last, since it may
    // drop the last reference to the listener.
    listener->registered_ = false;
    listener->node_ = nullptr;
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

// Works in two passes: the first marks the node's listeners as unregistered, the second erases
// whatever is marked. The marks also reach a dispatch that is already running.
void EventDispatcher::removeEventListenersForTarget(Node* node) {
    for (auto& l : listeners_)
        if (l->node_ == node) {
            l->registered_ = false;
            l->node_ = nullptr;
        }
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const RefPtr<EventListener>& l) {
                         return !l->registered_;
                     }),
                     listeners_.end());
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& l : listeners_) {
        l->registered_ = false;
        l->node_ = nullptr;
    }
    listeners_.clear();
    setModalRoot(nullptr);
}

std::size_t EventDispatcher::listenerCount() const { return listeners_.size(); }

void EventDispatcher::setModalRoot(Node* root) {
    modalHold_ = root;
    modalRoot_ = root;
}

// Clears only if the given root is still the current one, so a late call for an older root leaves
// its successor in place.
void EventDispatcher::clearModalRoot(const Node* root) {
    if (root && modalRoot_ == root) setModalRoot(nullptr);
}

// A modal root counts only while it is running inside the running scene. Otherwise this returns
// null and dispatch behaves as if no root were set, though the stored pointer stays.
Node* EventDispatcher::getModalRoot() const {
    Node* root = modalRoot_;
    Scene* scene = Director::getInstance()->getRunningScene();
    return root && scene && root->isRunning() && root->getScene() == scene ? root : nullptr;
}

// Climbs the parent chain from the node; the modal root itself counts as reached. With no modal
// root in force every node is reached, and with one in force a null node is not.
bool EventDispatcher::reachesNode(const Node* node) const {
    const Node* root = getModalRoot();
    if (!root) return true;
    for (; node; node = node->getParent())
        if (node == root) return true;
    return false;
}

// Groups the matching listeners by node, collects the nodes in draw order and reads that order
// backwards. Listeners on one node keep the order in which they were added. The returned
// references keep the listeners alive even if a callback removes them.
std::vector<RefPtr<EventListener>> EventDispatcher::listenersInPriorityOrder(EventListener::Type type, bool newTouch) const {
    std::vector<RefPtr<EventListener>> out;
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return out;
    Node* root = scene;
    // Only a new touch is confined to the modal root. Moves and ends still search the whole scene,
    // so a listener that claimed a touch before the root was set still hears how it ends.
    if (newTouch)
        if (Node* modal = getModalRoot()) root = modal;
    // Listeners by node, in the order they were added; scenes with thousands of nodes (a long
    // fruit-slicing game) must not pay nodes × listeners on every touch.
    std::unordered_map<const Node*, std::vector<EventListener*>> byNode;
    for (const auto& l : listeners_)
        if (l->type_ == type && l->enabled_) byNode[l->node_].push_back(l.get());
    if (byNode.empty()) return out;
    std::vector<Node*> order;
    collectInDrawOrder(root, order);
    // Top of the drawing first.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto found = byNode.find(*it); found != byNode.end())
            for (EventListener* l : found->second) out.emplace_back(l);
    return out;
}

// Returns the id of the node whose listener first took the touch, or 0 if none did. A Began is
// offered from the top down until a listener swallows it or stops the event; later phases go only
// to listeners that claimed that touch id.
std::uint64_t EventDispatcher::dispatchTouch(TouchPhase phase, Touch* touch) {
    if (!enabled_) return 0;
    std::uint64_t taker = 0;
    auto took = [&](const EventListener* l) {
        if (!taker && l->getAssociatedNode()) taker = l->getAssociatedNode()->getId();
    };
    Event event;
    auto listeners = listenersInPriorityOrder(EventListener::Type::TouchOneByOne, phase == TouchPhase::Began);
    for (auto& base : listeners) {
        // An earlier callback may have switched dispatch off or removed this listener.
        if (!enabled_) return taker;
        if (!base->registered_) continue;
        auto* l = static_cast<EventListenerTouchOneByOne*>(base.get());
        const int id = touch->getId();
        if (phase == TouchPhase::Began) {
            // Drops a claim left over from an earlier touch with the same id, so a listener that
            // refuses this one does not receive its moves.
            l->claimed_.erase(id);
            bool claimed = l->onTouchBegan ? l->onTouchBegan(touch, &event) : false;
            // The callback may have removed its own listener; then its answer is ignored and the
            // touch goes on to the next one.
            if (claimed && l->registered_) {
                took(l);
                l->claimed_.insert(id);
                if (l->swallow_) return taker;
            }
        } else {
            if (!l->claimed_.count(id)) continue;
            took(l);
            // Ended and Cancelled give up the claim before the callback runs, so it is gone
            // whatever the callback does.
            if (phase != TouchPhase::Moved) l->claimed_.erase(id);
            if (phase == TouchPhase::Moved && l->onTouchMoved) l->onTouchMoved(touch, &event);
            if (phase == TouchPhase::Ended && l->onTouchEnded) l->onTouchEnded(touch, &event);
            if (phase == TouchPhase::Cancelled && l->onTouchCancelled) l->onTouchCancelled(touch, &event);
            // Swallowing depends on the claim alone and applies even if the listener has no
            // callback for this phase.
            if (l->swallow_) return taker;
        }
        if (event.isStopped()) return taker;
    }
    return taker;
}

// Keys have no claims or swallowing: each registered listener in turn is asked until one stops the
// event or dispatch is switched off.
void EventDispatcher::dispatchKey(int keyCode, bool pressed) {
    if (!enabled_) return;
    Event event;
    auto listeners = listenersInPriorityOrder(EventListener::Type::Keyboard);
    for (auto& base : listeners) {
        if (!enabled_) return;
        if (!base->registered_) continue;
        auto* l = static_cast<EventListenerKeyboard*>(base.get());
        if (pressed && l->onKeyPressed) l->onKeyPressed(keyCode, &event);
        if (!pressed && l->onKeyReleased) l->onKeyReleased(keyCode, &event);
        if (event.isStopped()) return;
    }
}

} // namespace zel
