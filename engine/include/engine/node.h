// The scene graph: nodes with transforms, children in z-order, actions, timers and listeners.
//
// Lifetime: a parent holds one reference to each child. `removeChild` detaches at once but hands
// the reference to the autorelease pool, so a node removed inside its own action, timer or touch
// callback stays valid until the end of the frame. Destroying a node stops its actions, timers
// and listeners, so none of them ever calls a destroyed node.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zel {

class Action;
class DrawContext;
class Scene;
class Touch;
struct DrawState;

using ScheduleCallback = std::function<void(float)>;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    virtual bool init() { return true; }

    // --- Hierarchy --------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    // `cleanup` stops the child's (and its subtree's) actions and timers; pass false to move a
    // live node to another parent with everything it runs.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren();
    void removeChildByTag(int tag, bool cleanup = true);
    Node* getParent() const { return parent_; }
    // Children in drawing order: z-order, then order of arrival.
    const std::vector<Node*>& getChildren() const;
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // The scene this node is attached to, or null.
    Scene* getScene() const;

    // --- Geometry ---------------------------------------------------------------------------
    void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(x, position_.y); }
    void setPositionY(float y) { setPosition(position_.x, y); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(const Vec2& p);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Only meaningful when both factors are equal.
    float getScale() const { return scaleX_; }
    // Degrees, clockwise.
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    // Layers and scenes place their bottom-left corner at the position but still scale and rotate
    // about the anchor point.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& world) const { return getWorldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(const Vec2& local) const { return getNodeToWorldTransform().apply(local); }
    // Converts a point of another node's space into this node's space.
    Vec2 convertFromNode(const Node* other, const Vec2& p) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle transformed into the parent's space (axis-aligned).
    virtual Rect getBoundingBox() const;
    // The content rectangle in world (design) space, axis-aligned.
    Rect getWorldBoundingBox() const;
    // What the node shows, in its own space: the content rectangle, unless the node's content is
    // not anchored at its origin (a skeleton's pose).
    virtual Rect getContentBounds() const;

    // --- Appearance -------------------------------------------------------------------------
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // Visible itself and through all its ancestors.
    bool isShown() const;
    virtual void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    std::uint64_t getOrderOfArrival() const { return orderOfArrival_; }

    // --- Actions ----------------------------------------------------------------------------
    // Runs `action` on this node; the node keeps a reference until the action ends. Returns it.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    int getNumberOfRunningActions() const { return runningActions_; }

    // --- Timers -----------------------------------------------------------------------------
    // Calls `cb` every `interval` seconds (every frame for 0), `repeat` extra times after the first
    // (REPEAT_FOREVER by default), the first call after `delay`. Scheduling a key that is already
    // scheduled replaces it.
    static constexpr unsigned REPEAT_FOREVER = 0xffffffffu;
    void schedule(ScheduleCallback cb, const std::string& key);
    void schedule(ScheduleCallback cb, float interval, const std::string& key);
    void schedule(ScheduleCallback cb, float interval, unsigned repeat, float delay, const std::string& key);
    void scheduleOnce(ScheduleCallback cb, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    // Calls the virtual update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate() { unschedule("__update"); }
    virtual void update(float /*dt*/) {}

    // --- Lifecycle --------------------------------------------------------------------------
    // A node runs (its actions and timers advance) while it is in the running scene or in a scene
    // that is entering or leaving through a transition.
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and timers of this node and its subtree.
    virtual void cleanup();

    // --- Drawing (engine/draw.h) --------------------------------------------------------------
    // Emits this node's own content to `ctx`; `state` carries its world transform and opacity.
    // Drawing never changes the game's state.
    virtual void draw(DrawContext& /*ctx*/, const DrawState& /*state*/) const {}
    // Draws the children with a negative z-order, then this node, then the other children.
    // Override to change how a subtree is drawn (a clipping node draws its children masked).
    virtual void drawSubtree(DrawContext& ctx, const DrawState& state) const;
    // Draws this node and its subtree into the render texture that is open (between its begin
    // and end) at once, taking the texture's origin as the parent space; does nothing when no
    // render texture is open.
    void visit();

    // --- Introspection ----------------------------------------------------------------------
    // The class name shown in scene dumps ("Sprite", "Main_Screen").
    virtual std::string className() const;
    // The image, particle or font file the node shows, "" if none.
    virtual std::string displayedFile() const { return {}; }
    // A label's or text field's text; nullopt for other nodes.
    virtual const std::string* displayedText() const { return nullptr; }
    // A number that stays the same for the node's whole life, also across reparenting.
    std::uint64_t getId() const { return id_; }

protected:
    Node();
    ~Node() override;

    // Lets subclasses react to a size change without overriding setContentSize.
    virtual void onContentSizeChanged() {}
    void sortChildrenIfNeeded() const;

private:
    friend class ActionManager;
    void insertChild(Node* child, int z);
    void detachChild(Node* child, bool cleanup);

    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenDirty_ = false;
    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchorPointForPosition_ = false;
    bool visible_ = true;
    bool running_ = false;
    std::uint8_t opacity_ = 255;
    Color3B color_;
    int tag_ = INVALID_TAG;
    std::string name_;
    int localZOrder_ = 0;
    std::uint64_t orderOfArrival_ = 0;
    std::uint64_t id_;
    int runningActions_ = 0;
};

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    // The class of the scene's screen layer (its first child), or "Scene" when it has none.
    std::string screenClassName() const;
};

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

    // Key handling: when on, onKeyReleased receives every released key.
    void setKeyboardEnabled(bool enabled);
    bool isKeyboardEnabled() const { return keyboardListener_ != nullptr; }
    virtual void onKeyReleased(int /*keyCode*/) {}

protected:
    ~Layer() override;

private:
    class EventListener* keyboardListener_ = nullptr;
};

// Node ids and arrival order count from the start again, so a second run in the same process
// (tests) numbers its nodes as a fresh program would. Only for when no node is alive.
void restartNodeNumbering();

// Appends `root` and its subtree in drawing order: children below z 0, the node, then the rest
// (ties by order of arrival). Input asks this list back to front; dumps read it front to back.
void collectInDrawOrder(Node* root, std::vector<Node*>& out);

// Definition helpers: allocate, init, autorelease; null (and freed) when init fails.
template <class T, class... Args>
T* createNode(Args&&... args) {
    T* node = new T(std::forward<Args>(args)...);
    if (node->init()) {
        node->autorelease();
        return node;
    }
    node->release();
    return nullptr;
}

} // namespace zel
