// Scene-graph nodes: hierarchy, transforms, and the glue to actions, timers and listeners.
#include "engine/node.h"

#include "engine/action.h"
#include "engine/director.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace zel {

namespace {
std::uint64_t g_nextId = 1;
// One counter serves all parents. Only the relative order of siblings matters, so gaps between
// their numbers do no harm.
std::uint64_t g_arrival = 0;
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
} // namespace

Node::Node() : id_(g_nextId++) {}

// Nodes that live through this call keep their numbers, so ids and arrival orders handed out
// afterwards can repeat theirs.
void restartNodeNumbering() {
    g_nextId = 1;
    g_arrival = 0;
}

// Actions, timers and listeners refer to this node by pointer, so they have to go before its
// memory does.
Node::~Node() {
    Director* d = Director::getInstance();
    if (runningActions_ > 0) d->getActionManager()->removeAllActionsFromTarget(this);
    d->getScheduler()->unscheduleAll(this);
    d->getEventDispatcher()->removeEventListenersForTarget(this);
    for (Node* c : children_) {
        // Someone else may still hold the child. Clearing the pointer keeps it from reaching a
        // dead parent, and the release gives back the reference taken in insertChild.
        c->parent_ = nullptr;
        c->release();
    }
}

// The caller gets an autoreleased node and has to add it to a parent or retain it to keep it.
Node* Node::create() {
    Node* n = new Node();
    n->autorelease();
    return n;
}

// ---- Hierarchy --------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

// A child that already has a parent is ignored, not moved: remove it from the old parent first.
void Node::addChild(Node* child, int z) {
    if (!child || child == this || child->parent_) return;
    insertChild(child, z);
}

void Node::addChild(Node* child, int z, int tag) {
    if (!child) return;
    // Set before the insertion, so that an onEnter triggered by it can already see the tag.
    child->setTag(tag);
    addChild(child, z);
}

void Node::addChild(Node* child, int z, const std::string& name) {
    if (!child) return;
    child->setName(name);
    addChild(child, z);
}

void Node::insertChild(Node* child, int z) {
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = z;
    child->orderOfArrival_ = ++g_arrival;
    children_.push_back(child);
    childrenDirty_ = true;
    // Comes last, so the child's onEnter finds its parent, z-order and place in the list set.
    // Under a parent that is not running, the child waits for the parent's own onEnter.
    if (running_) child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

// Takes the child off the list before calling it, so that callbacks may change the children
// without upsetting the iterator. parent_ stays set through onExit and cleanup, and the reference
// from insertChild is given up at the end.
void Node::detachChild(Node* child, bool doCleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    if (child->running_) child->onExit();
    // Without cleanup the child keeps its actions and timers, for a node that is to be added again
    // later.
    if (doCleanup) child->cleanup();
    child->parent_ = nullptr;
    // The frame may still be inside one of the child's callbacks: free it when the frame ends.
    child->autorelease();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren() {
    while (!children_.empty()) detachChild(children_.back(), true);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

// Changes of order only set childrenDirty_, and the sort waits until someone asks for the list.
// Children with (z, arrival) of (0, 5), (0, 3) and (-1, 9) come out as (-1, 9), (0, 3), (0, 5).
void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

// The reference is to the live list: adding or removing a child while iterating over it
// invalidates the iteration. Copy it first, as onEnter does.
const std::vector<Node*>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return children_;
}

// Searches direct children only, in stored order without sorting. With duplicate tags the first
// one stored wins.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Climbs to the root and returns null when that is not a Scene, as in a subtree not yet attached
// to one.
Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z) {
    // Setting the same value returns early and so does not bring the node to the top of its peers.
    if (z == localZOrder_) return;
    localZOrder_ = z;
    // A re-ordered node goes on top of its new z-order peers.
    orderOfArrival_ = ++g_arrival;
    if (parent_) parent_->childrenDirty_ = true;
}

// ---- Geometry ---------------------------------------------------------------------------------

void Node::setPosition(const Vec2& p) { position_ = p; }
void Node::setAnchorPoint(const Vec2& p) { anchorPoint_ = p; }
void Node::setContentSize(const Size& s) {
    if (s == contentSize_) return;
    contentSize_ = s;
    onContentSizeChanged();
}
void Node::setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
void Node::setRotation(float deg) { rotation_ = deg; }
void Node::setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorPointForPosition_ = ignore; }

AffineTransform Node::getNodeToParentTransform() const {
    Vec2 anchor{anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    Vec2 pos = position_;
    // Adding the anchor here cancels the subtraction below for an unscaled, unrotated node, so
    // position_ then places its (0, 0) corner. Rotation and scale still pivot on the anchor.
    if (ignoreAnchorPointForPosition_) pos += anchor;
    float c = 1, s = 0;
    if (rotation_ != 0) {
        float r = rotation_ * kDegToRad;
        c = std::cos(r);
        s = std::sin(r);
    }
    // translate(pos) · rotate(clockwise) · scale · translate(−anchor)
    AffineTransform t;
    // At 90 degrees c is 0 and s is 1, so at scale 1 the x axis (1, 0) maps to (0, -1): clockwise
    // with y pointing up.
    t.a = c * scaleX_;
    t.b = -s * scaleX_;
    t.c = s * scaleY_;
    t.d = c * scaleY_;
    // Makes the anchor land exactly on pos. With size 100x50, anchor (0.5, 0.5), scale 2 and
    // position (200, 100), the anchor is (50, 25) and the translation is (200 - 100, 100 - 50) =
    // (100, 50).
    t.tx = pos.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = pos.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor goes on the left, so that a point passes through the nearest parent first and
    // the root last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().concat(t);
    return t;
}

// With a null other, p is taken to be in world space already.
Vec2 Node::convertFromNode(const Node* other, const Vec2& p) const {
    return convertToNodeSpace(other ? other->convertToWorldSpace(p) : p);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Rect Node::getContentBounds() const { return Rect(0, 0, contentSize_.width, contentSize_.height); }

Rect Node::getBoundingBox() const { return getNodeToParentTransform().applyToRect(getContentBounds()); }

Rect Node::getWorldBoundingBox() const { return getNodeToWorldTransform().applyToRect(getContentBounds()); }

bool Node::isShown() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

// ---- Actions ----------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    Director::getInstance()->getActionManager()->addAction(action, this);
    return action;
}

void Node::stopAllActions() {
    if (runningActions_ > 0) Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // The target check keeps a node from stopping an action that runs on another one.
    if (action && action->getTarget() == this) Director::getInstance()->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) { Director::getInstance()->getActionManager()->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return Director::getInstance()->getActionManager()->getActionByTag(tag, this); }

// ---- Timers -----------------------------------------------------------------------------------

void Node::schedule(ScheduleCallback cb, const std::string& key) { schedule(std::move(cb), 0, REPEAT_FOREVER, 0, key); }

void Node::schedule(ScheduleCallback cb, float interval, const std::string& key) {
    schedule(std::move(cb), interval, REPEAT_FOREVER, 0, key);
}

void Node::schedule(ScheduleCallback cb, float interval, unsigned repeat, float delay, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(cb), this, key, interval, repeat, delay);
}

void Node::scheduleOnce(ScheduleCallback cb, float delay, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(cb), this, key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) { Director::getInstance()->getScheduler()->unschedule(this, key); }

void Node::unscheduleAllCallbacks() { Director::getInstance()->getScheduler()->unscheduleAll(this); }

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(this, key);
}

void Node::scheduleUpdate() {
    // This timer shares the node's key space, so unscheduleAllCallbacks stops it too. Capturing
    // this is sound because ~Node unschedules everything for the node.
    schedule([this](float dt) { update(dt); }, "__update");
}

// ---- Lifecycle --------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are visited, so a child added from an onEnter is entered by
    // insertChild at once. The running_ test below then keeps it from being entered twice.
    running_ = true;
    // Copy: an onEnter may add or remove siblings.
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    running_ = false;
    // The copy holds references, so a child removed by a sibling's onExit stays alive for the
    // loop, and the parent_ test skips it.
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& c : kids)
        if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& c : kids) c->cleanup();
}

std::string Node::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    if (name.rfind("zel::", 0) == 0) name = name.substr(5);
    return name;
}

// Children with negative z come before the node and the rest after it, each with its whole
// subtree. Children at z -1, 0 and 2 give: -1, node, 0, 2. Two passes over one index are enough
// because getChildren returns them sorted.
void collectInDrawOrder(Node* node, std::vector<Node*>& out) {
    const auto& kids = node->getChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collectInDrawOrder(kids[i], out);
    out.push_back(node);
    for (; i < kids.size(); ++i) collectInDrawOrder(kids[i], out);
}

// ---- Scene and Layer --------------------------------------------------------------------------

Scene* Scene::create() {
    Scene* s = new Scene();
    s->init();
    s->autorelease();
    return s;
}

bool Scene::init() {
    // With the anchor ignored for position, a scene at (0, 0) fills the window from its corner,
    // yet scales and rotates about its middle.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::screenClassName() const {
    const auto& kids = getChildren();
    // The screen layer is the scene's first child in order of arrival.
    const Node* first = nullptr;
    // getChildren is ordered by z first, so its front need not be the earliest arrival and the
    // whole list is searched.
    for (const Node* c : kids)
        if (!first || c->getOrderOfArrival() < first->getOrderOfArrival()) first = c;
    return first ? first->className() : std::string("Scene");
}

Layer* Layer::create() {
    Layer* l = new Layer();
    l->init();
    l->autorelease();
    return l;
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer::~Layer() {
    // Gives back only the layer's own reference. The listener's registration is removed by ~Node,
    // which runs after this.
    if (keyboardListener_) keyboardListener_->release();
}

void Layer::setKeyboardEnabled(bool enabled) {
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    // The pointer doubles as the enabled flag, so repeated calls with the same value neither add a
    // second listener nor release one twice.
    if (enabled == (keyboardListener_ != nullptr)) return;
    if (!enabled) {
        dispatcher->removeEventListener(keyboardListener_);
        keyboardListener_->release();
        keyboardListener_ = nullptr;
        return;
    }
    auto* l = EventListenerKeyboard::create();
    l->onKeyReleased = [this](int code, Event*) { onKeyReleased(code); };
    dispatcher->addEventListenerWithSceneGraphPriority(l, this);
    // The layer's own reference, kept so that the pointer is still valid when it is passed to
    // removeEventListener later.
    l->retain();
    keyboardListener_ = l;
}

} // namespace zel
