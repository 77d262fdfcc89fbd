/*
 * Runs nodes through simulated frames and checks when they are freed, how they are ordered and
 * placed, and on which frame their timers fire. The tests share one pattern: build nodes under the
 * fixture's layer, advance with step(), then compare counts, rectangles or frame numbers. A frame
 * is 1/60 s, so a delay in seconds becomes an exact frame number. New objects belong to a pool
 * that lets go when a frame ends, so a raw pointer stays good past a step only while a parent, a
 * RefPtr or a retain holds the node.
 */
#include "test_support.h"

#include "engine/event.h"

#include <string>
#include <vector>

namespace {

using namespace zel;
using zeltest::EngineTest;
using zeltest::ProbeAction;
using zeltest::ProbeLog;
using zeltest::Sentinel;

// Compares the lower left corner and the size with a small tolerance, because rotation and scaling
// leave rounding errors in the floats.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.getMinX(), x, 1e-3f);
    EXPECT_NEAR(r.getMinY(), y, 1e-3f);
    EXPECT_NEAR(r.size.width, w, 1e-3f);
    EXPECT_NEAR(r.size.height, h, 1e-3f);
}

// ---- Lifetime ---------------------------------------------------------------------------------

using NodeLifetime = EngineTest;

TEST_F(NodeLifetime, UnkeptObjectsLiveUntilTheFrameEnds) {
    // Counts are taken relative to this value because the fixture's own objects are alive too.
    const auto before = liveRefCount();
    bool freed = false;
    Sentinel::create(&freed);
    MoveBy::create(1, {1, 1});
    Sprite::create("a.png");
    EXPECT_EQ(liveRefCount(), before + 3);
    EXPECT_FALSE(freed);
    // Ending the frame drains the pool, which held the only reference to each of the three
    // objects.
    step();
    EXPECT_TRUE(freed);
    EXPECT_EQ(liveRefCount(), before);
}

TEST_F(NodeLifetime, ParentKeepsChildAndRemovalFreesItAtFrameEnd) {
    bool freed = false;
    Node* n = Sentinel::create(&freed);
    layer->addChild(n);
    // The first of these frames drains the pool's reference, which leaves the parent's as the only
    // one; hence the count of 1 below.
    step(3);
    EXPECT_FALSE(freed) << "the parent's reference keeps the child";
    EXPECT_EQ(n->getReferenceCount(), 1u);

    // From here until the next step, n is held by the pool alone. The checks that read it must
    // come before that step.
    layer->removeChild(n);
    EXPECT_EQ(n->getParent(), nullptr);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_FALSE(freed) << "removal hands the reference to the pool, not to delete";
    step();
    EXPECT_TRUE(freed);
}

// Each callback removes its own node and then keeps using it; the asan build proves the node is
// still valid until the frame ends.
TEST_F(NodeLifetime, NodeRemovedInsideItsOwnCallbackStaysValidUntilFrameEnd) {
    struct Case {
        const char* name;
        std::function<void(Node*, std::function<void()>)> arm;  // makes `self` call `body` once
    };
    const Case cases[] = {
        {"timer", [](Node* self, std::function<void()> body) { self->scheduleOnce([body](float) { body(); }, 0.1f, "k"); }},
        {"update", [](Node* self, std::function<void()> body) {
             // This timer fires every frame, so it unschedules itself first to keep body to one
             // call. body then runs from a callback whose entry is already gone, so the callback's
             // captures must outlive the unschedule.
             self->schedule([self, body](float) { self->unschedule("u"); body(); }, "u");
         }},
        {"action", [](Node* self, std::function<void()> body) {
             self->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create(body)}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool freed = false;
        Node* self = Sentinel::create(&freed);
        layer->addChild(self);
        int ran = 0;
        // self is captured by value and the rest by reference, which works because every call
        // happens in the step() below, while freed and ran are still in scope.
        c.arm(self, [&, self] {
            self->removeFromParent();
            // Still a whole node: reading and writing it must be safe.
            self->setPosition(5, 6);
            self->setTag(99);
            EXPECT_EQ(self->getParent(), nullptr);
            EXPECT_FALSE(freed);
            ++ran;
        });
        // The 0.1 s cases need 6 frames, so 10 leave room for the callback and for the end of its
        // frame.
        step(10);
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(freed) << "freed when the frame that removed it ended";
    }
}

TEST_F(NodeLifetime, DestroyingANodeStopsItsActionsTimersAndListeners) {
    auto* actions = director()->getActionManager();
    auto* timers = director()->getScheduler();
    auto* dispatcher = director()->getEventDispatcher();
    // Taken before the node exists, so that the three sizes can be compared with it once the node
    // is gone.
    const auto actionsBefore = actions->size();
    const auto timersBefore = timers->size();
    const auto listenersBefore = dispatcher->listenerCount();

    auto probe = std::make_shared<ProbeLog>();
    bool freed = false;
    int ticks = 0;
    Node* n = Sentinel::create(&freed);
    layer->addChild(n);
    n->runAction(ProbeAction::create(10, probe));
    // The delay lasts 60 frames, so this probe starts only within the 80 frames stepped below. It
    // also checks that stopping a sequence reaches the action running inside it.
    n->runAction(Sequence::create({DelayTime::create(1), ProbeAction::create(5, probe)}));
    n->schedule([&](float) { ++ticks; }, "tick");
    dispatcher->addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne::create(), n);
    step(80);  // the sequence's probe has started too
    ASSERT_EQ(probe->starts, 2);
    // The sequence counts as one action, whatever it holds.
    EXPECT_EQ(n->getNumberOfRunningActions(), 2);

    // Without cleanup nothing is stopped by the removal itself: only the destruction stops it.
    n->removeFromParentAndCleanup(false);
    // The node is still alive here, held by the pool, so its actions have not been stopped yet.
    EXPECT_EQ(probe->stops, 0);
    step();
    ASSERT_TRUE(freed);
    EXPECT_EQ(probe->stops, 2) << "each running action gets stop() once";
    EXPECT_EQ(actions->size(), actionsBefore);
    EXPECT_EQ(timers->size(), timersBefore);
    EXPECT_EQ(dispatcher->listenerCount(), listenersBefore);
    // The tick callback refers to a local counter, not to the node, so a timer that outlived the
    // node would show up as a higher count.
    const int ticksAtRemoval = ticks;
    step(5);
    EXPECT_EQ(ticks, ticksAtRemoval);
}

TEST_F(NodeLifetime, CleanupStopsTheWholeSubtree) {
    auto probe = std::make_shared<ProbeLog>();
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandChild = Node::create();
    layer->addChild(parent);
    parent->addChild(child);
    child->addChild(grandChild);
    int ticks = 0;
    for (Node* n : {parent, child, grandChild}) {
        n->runAction(ProbeAction::create(10, probe));
        n->schedule([&](float) { ++ticks; }, "tick");
    }
    step(2);
    // Three nodes over two frames give six ticks.
    EXPECT_EQ(ticks, 6);
    // Holding the parent keeps the whole subtree alive through its child references. The stops
    // counted below therefore come from cleanup and not from destruction, and the children can
    // still be queried.
    RefPtr<Node> keep(parent);
    parent->removeFromParent();
    EXPECT_EQ(probe->stops, 3);
    EXPECT_FALSE(child->isScheduled("tick"));
    EXPECT_FALSE(grandChild->isScheduled("tick"));
    EXPECT_EQ(grandChild->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(grandChild->isRunning());

    // Coming back does not revive what cleanup ended.
    layer->addChild(parent);
    step(3);
    EXPECT_EQ(ticks, 6);
    // Six updates are three probes over the first two frames; the three frames after the return
    // add none.
    EXPECT_EQ(probe->updates, 6);
}

TEST_F(NodeLifetime, ReparentingWithoutCleanupKeepsActionsAndTimersRunning) {
    Layer* other = Layer::create();
    scene->addChild(other);
    Node* n = Node::create();
    layer->addChild(n);
    n->runAction(MoveBy::create(1, {60, 0}));
    std::vector<std::uint64_t> fired;
    n->schedule([&](float) { fired.push_back(frame()); }, 0.5f, "half");

    // A third of the way through the move and 10 frames short of the first timer call, so both are
    // caught halfway by the change of parent.
    step(20);
    n->retain();  // the game's own hold while it moves the node
    // Passing false keeps the action and the timer; a plain removeFromParent() would end both, as
    // the cleanup test shows.
    n->removeFromParentAndCleanup(false);
    other->addChild(n);
    n->release();
    EXPECT_EQ(n->getParent(), other);
    EXPECT_TRUE(n->isRunning());
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);

    // stepTo() takes an absolute frame number, so this runs the 40 frames that are left. The move
    // of 60 in 60 frames and the timer calls at 30 and 60 come out as if the node had never
    // changed parents.
    stepTo(60);
    EXPECT_EQ(n->getPositionX(), 60);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{30, 60}));

    // Detached and kept, the node pauses; back in the scene it resumes where it stopped.
    RefPtr<Node> keep(n);
    n->removeFromParentAndCleanup(false);
    step(100);
    EXPECT_EQ(fired.size(), 2u);
    layer->addChild(n);
    // The timer last fired at frame 60, just before the node was detached, so a full 30 running
    // frames are due. The 100 frames spent outside count for nothing.
    step(30);
    EXPECT_EQ(fired.size(), 3u);
}

// ---- Hierarchy ----------------------------------------------------------------------------------

using NodeHierarchy = EngineTest;

TEST_F(NodeHierarchy, ChildrenAreOrderedByZThenArrival) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    layer->addChild(a, 1);
    layer->addChild(b, -1);
    layer->addChild(c, 1);
    layer->addChild(d, 0);
    // z decides first: b at -1, d at 0, then a and c at 1, where a stays ahead because it was
    // added earlier.
    EXPECT_EQ(layer->getChildren(), (std::vector<Node*>{b, d, a, c}));

    // A re-ordered node goes on top of its new peers.
    c->setLocalZOrder(0);
    // Moving c gave b, d, c, a. Now a joins z 0 behind d and c, so the list reads the same.
    // Sorting equal z by the first addChild() would give b, a, c, d instead.
    a->setLocalZOrder(0);
    EXPECT_EQ(layer->getChildren(), (std::vector<Node*>{b, d, c, a}));

    EXPECT_EQ(a->getScene(), scene);
    EXPECT_EQ(Node::create()->getScene(), nullptr);
}

TEST_F(NodeHierarchy, AddChildRefusesSelfNullAndSecondParent) {
    Node* n = Node::create();
    layer->addChild(n);
    // The three refused calls return without an exception and must leave parents, child lists and
    // reference counts as they were.
    layer->addChild(nullptr);
    n->addChild(n);
    scene->addChild(n);
    EXPECT_EQ(n->getParent(), layer);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(n->getChildrenCount(), 0u);
    EXPECT_EQ(n->getReferenceCount(), 2u) << "one for the parent, one still in the pool";
}

TEST_F(NodeHierarchy, LookupAndRemovalByTagAndName) {
    Node* a = Node::create();
    Node* b = Node::create();
    layer->addChild(a, 0, 7);
    // The third argument picks the overload: a number sets the tag, a string sets the name.
    layer->addChild(b, 0, std::string("b"));
    EXPECT_EQ(layer->getChildByTag(7), a);
    EXPECT_EQ(layer->getChildByName("b"), b);
    EXPECT_EQ(layer->getChildByTag(8), nullptr);
    layer->removeChildByTag(7);
    EXPECT_EQ(layer->getChildByTag(7), nullptr);
    Node* stranger = Node::create();
    layer->removeChild(stranger);  // not a child: nothing happens
    layer->removeAllChildren();
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    // b can still be read after its removal because no frame has ended since it was created.
    EXPECT_FALSE(b->isRunning());
}

TEST_F(NodeHierarchy, RunningFollowsTheRunningScene) {
    Node* n = Node::create();
    Node* child = Node::create();
    n->addChild(child);
    // Having a parent is not enough: n is not yet in the running scene, so its child does not run
    // either. Adding n then starts both levels at once.
    EXPECT_FALSE(child->isRunning());
    layer->addChild(n);
    EXPECT_TRUE(child->isRunning());
    // Running stops even without cleanup; cleanup decides only whether actions and timers survive.
    n->removeFromParentAndCleanup(false);
    EXPECT_FALSE(child->isRunning());
}

// ---- Geometry ---------------------------------------------------------------------------------

using NodeGeometry = EngineTest;

TEST_F(NodeGeometry, BoundingBoxIsInParentSpace) {
    struct Case {
        const char* name;
        Vec2 anchor;
        float scaleX, scaleY, rotation;
        // The box after scaling and rotating. Scaling by 2 and 0.5 about the centre gives x = 200
        // - 200/2 = 100 and y = 300 - 25/2 = 287.5. In the clockwise quarter turn about the
        // corner, the width of 100 points down, so y runs from 200 to 300, and the height of 50
        // points right, so x runs from 200 to 250.
        Rect expected;
    };
    // a.png is 100×50, placed at (200, 300).
    const Case cases[] = {
        {"centre anchor", {0.5f, 0.5f}, 1, 1, 0, {150, 275, 100, 50}},
        {"corner anchor", {0, 0}, 1, 1, 0, {200, 300, 100, 50}},
        {"scaled about the anchor", {0.5f, 0.5f}, 2, 0.5f, 0, {100, 287.5f, 200, 25}},
        {"negative scale mirrors", {0, 0}, -1, 1, 0, {100, 300, 100, 50}},
        {"quarter turn", {0.5f, 0.5f}, 1, 1, 90, {175, 250, 50, 100}},
        {"quarter turn about the corner is clockwise", {0, 0}, 1, 1, 90, {200, 200, 50, 100}},
    };
    Node* parent = Node::create();
    // The parent's offset and scale must not show in the results. If they did, the first case
    // would start at x = 1000 + 3 × 150 = 1450 instead of 150.
    parent->setPosition(1000, 1000);
    parent->setScale(3);
    layer->addChild(parent);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* s = addSprite("a.png", {200, 300}, parent);
        s->setAnchorPoint(c.anchor);
        s->setScale(c.scaleX, c.scaleY);
        s->setRotation(c.rotation);
        const Rect& e = c.expected;
        expectRect(s->getBoundingBox(), e.origin.x, e.origin.y, e.size.width, e.size.height);
    }
}

TEST_F(NodeGeometry, LayersIgnoreAnchorForPositionButScaleAboutIt) {
    // With the anchor on the top edge, scaling by 0.9 holds y = 1024 in place and lifts the bottom
    // to 1024 - 921.6 = 102.4. The layer's position still refers to its lower left corner, so the
    // box is not shifted by the anchor.
    layer->setAnchorPoint({0.5f, 1});
    layer->setScaleY(0.9f);
    Rect box = layer->getBoundingBox();
    EXPECT_NEAR(box.getMaxY(), 1024, 1e-3f);
    EXPECT_NEAR(box.getMinY(), 102.4f, 1e-3f);
    EXPECT_NEAR(box.getMinX(), 0, 1e-3f);
    EXPECT_NEAR(box.getMaxX(), 768, 1e-3f);

    // A sprite at the layer's top edge stays at the screen's top edge.
    Sprite* s = addSprite("a.png", {384, 1024});
    // (50, 25) is the middle of the 100×50 sprite, which is the point its position places.
    Vec2 world = s->convertToWorldSpace({50, 25});
    EXPECT_NEAR(world.x, 384, 1e-3f);
    EXPECT_NEAR(world.y, 1024, 1e-3f);

    Scene* fresh = Scene::create();
    EXPECT_EQ(fresh->getContentSize(), Size(768, 1024));
    expectRect(fresh->getBoundingBox(), 0, 0, 768, 1024);
    fresh->setScale(0.5f);
    // A scene scales about its centre by default: (768 - 384) / 2 = 192 and (1024 - 512) / 2 =
    // 256.
    expectRect(fresh->getBoundingBox(), 192, 256, 384, 512);
}

TEST_F(NodeGeometry, WorldConversionsComposeAndInvert) {
    Node* outer = Node::create();
    outer->setPosition(100, 200);
    outer->setScale(2);
    outer->setRotation(30);
    layer->addChild(outer);
    layer->setPosition(10, 20);
    Sprite* inner = addSprite("b.png", {15, -5}, outer);
    inner->setRotation(-45);
    // Uneven scale makes the order of scaling and rotating matter, so a transform or an inverse
    // that applies them in the wrong order gives different points.
    inner->setScale(0.5f, 1.5f);

    for (Vec2 p : {Vec2{0, 0}, Vec2{40, 40}, Vec2{-3, 17}}) {
        Vec2 world = inner->convertToWorldSpace(p);
        Vec2 back = inner->convertToNodeSpace(world);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        // Going up one level by hand and letting outer do the rest must match the direct
        // conversion through all ancestors.
        Vec2 viaOuter = outer->convertToWorldSpace(inner->getNodeToParentTransform().apply(p));
        EXPECT_NEAR(world.x, viaOuter.x, 1e-3f);
        EXPECT_NEAR(world.y, viaOuter.y, 1e-3f);
        // Both nodes sit in the same branch, so converting from inner to outer is exactly one
        // parent step, without the layer's offset.
        Vec2 inOuter = outer->convertFromNode(inner, p);
        Vec2 direct = inner->getNodeToParentTransform().apply(p);
        EXPECT_NEAR(inOuter.x, direct.x, 1e-3f);
        EXPECT_NEAR(inOuter.y, direct.y, 1e-3f);
    }
    // The world box contains the four transformed corners.
    Rect box = inner->getWorldBoundingBox();
    for (Vec2 corner : {Vec2{0, 0}, Vec2{40, 0}, Vec2{0, 40}, Vec2{40, 40}}) {
        Vec2 w = inner->convertToWorldSpace(corner);
        // The box is widened by 1e-3 on each side because rounding may put a corner just outside
        // the edge it defines.
        EXPECT_TRUE(Rect(box.getMinX() - 1e-3f, box.getMinY() - 1e-3f, box.size.width + 2e-3f, box.size.height + 2e-3f)
                        .containsPoint(w));
    }
}

TEST_F(NodeGeometry, VisibilityIsInheritedForShownButNotForVisible) {
    Node* n = Node::create();
    layer->addChild(n);
    layer->setVisible(false);
    // isVisible() reports the node's own flag; isShown() also needs every ancestor to be visible.
    EXPECT_TRUE(n->isVisible());
    EXPECT_FALSE(n->isShown());
    layer->setVisible(true);
    EXPECT_TRUE(n->isShown());
}

// ---- Timers -----------------------------------------------------------------------------------

using NodeTimers = EngineTest;

TEST_F(NodeTimers, FireOnTheExactFrame) {
    struct Case {
        const char* name;
        std::function<void(Node*, std::function<void(float)>)> arm;
        // In the calls that take a repeat count, 2 means two more after the first, so three in
        // all. A delay of 1 s and an interval of 0.25 s give frames 60, 75 and 90.
        std::vector<std::uint64_t> frames;  // counted from the frame before arming
        bool stillScheduled;
    };
    const Case cases[] = {
        {"once after 2 s", [](Node* n, auto cb) { n->scheduleOnce(cb, 2, "k"); }, {120}, false},
        {"once with no delay", [](Node* n, auto cb) { n->scheduleOnce(cb, 0, "k"); }, {1}, false},
        {"every 0.5 s", [](Node* n, auto cb) { n->schedule(cb, 0.5f, "k"); }, {30, 60, 90, 120, 150, 180}, true},
        {"1 s delay, 3 calls 0.25 s apart",
         [](Node* n, auto cb) { n->schedule(cb, 0.25f, 2, 1, "k"); }, {60, 75, 90}, false},
        {"every frame, 3 calls", [](Node* n, auto cb) { n->schedule(cb, 0, 2, 0, "k"); }, {1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        layer->addChild(n);
        // Frames run on from one case to the next, so each case subtracts the frame at which it
        // was armed.
        const std::uint64_t armed = frame();
        std::vector<std::uint64_t> fired;
        c.arm(n, [&](float) {
            fired.push_back(frame() - armed);
        });
        // 200 frames take in the sixth call of the 0.5 s timer at 180 but not the seventh at 210.
        step(200);
        EXPECT_EQ(fired, c.frames);
        EXPECT_EQ(n->isScheduled("k"), c.stillScheduled);
        n->removeFromParent();
    }
}

TEST_F(NodeTimers, MadeBeforeTheFirstFrameCountFromFrameZeroWithoutDrift) {
    // The lists below hold absolute frame numbers, so the test needs a fixture that has not
    // stepped yet.
    ASSERT_EQ(frame(), 0u);
    std::vector<std::uint64_t> once, tenth;
    layer->scheduleOnce([&](float) { once.push_back(frame()); }, 2, "two");
    layer->schedule([&](float) { tenth.push_back(frame()); }, 0.1f, "tenth");
    // One minute of frames: a call every 6 frames makes 600. 0.1 has no exact float value, so
    // adding up rounded time could slip by a frame over such a long run.
    step(3600);
    EXPECT_EQ(once, (std::vector<std::uint64_t>{120}));
    ASSERT_EQ(tenth.size(), 600u);
    for (std::size_t i = 0; i < tenth.size(); ++i) ASSERT_EQ(tenth[i], 6 * (i + 1)) << "call " << i;
}

TEST_F(NodeTimers, ScheduledDuringAFrameStartsCountingWithTheNext) {
    std::vector<std::uint64_t> fired;
    // The callback runs inside frame 10, which does not count towards the delay: 60 frames
    // starting with frame 11 end at 70.
    atFrame(10, [&] { layer->scheduleOnce([&](float) { fired.push_back(frame()); }, 1, "late"); });
    step(200);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{70}));
}

TEST_F(NodeTimers, AdvanceOnlyWhileTheNodeRuns) {
    // The node spends many frames without a parent, so the RefPtr has to keep it alive.
    RefPtr<Node> n(Node::create());
    std::vector<std::uint64_t> fired;
    n->scheduleOnce([&](float) { fired.push_back(frame()); }, 1, "k");
    step(100);
    EXPECT_TRUE(fired.empty()) << "a node outside the scene does not count time";
    layer->addChild(n.get());  // enters after frame 100
    step(30);
    n->removeFromParentAndCleanup(false);
    // Frames 101 to 130 used up half the delay. These 500 are skipped, and the other 30 frames run
    // from 631 to 660.
    step(500);
    EXPECT_TRUE(fired.empty());
    layer->addChild(n.get());
    step(100);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{660})) << "30 frames before the pause and 30 after";

    // A scene that is built but not shown holds its timers too.
    Scene* waiting = Scene::create();
    int ticks = 0;
    waiting->schedule([&](float) { ++ticks; }, "w");
    step(5);
    EXPECT_EQ(ticks, 0);
}

TEST_F(NodeTimers, CallbacksMayRescheduleAndUnscheduleFreely) {
    std::vector<std::string> calls;
    Node* n = Node::create();
    layer->addChild(n);
    n->schedule([&](float) { calls.push_back("a"); }, "a");
    n->schedule(
        [&, n](float) {
            calls.push_back("b");
            // a has already fired in this frame, so its removal shows only from the next one.
            n->unschedule("a");
            // Replacing the running key from inside its own callback.
            n->schedule([&](float) { calls.push_back("b2"); }, "b");
        },
        "b");
    n->schedule([&](float) { calls.push_back("c"); }, "c");
    step(2);
    // Frame 1 gives a, b, c. The new b does not fire in the frame that scheduled it and now stands
    // behind c, so frame 2 gives c, b2.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "c", "b2"}))
        << "entries fire in the order they were scheduled; a replaced key goes last";
    EXPECT_FALSE(n->isScheduled("a"));
    EXPECT_TRUE(n->isScheduled("b"));

    n->unscheduleAllCallbacks();
    calls.clear();
    step(2);
    EXPECT_TRUE(calls.empty());
}

// Counts the calls to update() and keeps the last time step, so the test can see that the
// scheduler reaches the override.
class Ticker : public Node {
public:
    int updates = 0;
    float lastDt = 0;
    void update(float dt) override {
        ++updates;
        lastDt = dt;
    }
};

TEST_F(NodeTimers, ScheduleUpdateCallsTheVirtualEveryFrame) {
    auto* t = createNode<Ticker>();
    layer->addChild(t);
    t->scheduleUpdate();
    step(5);
    EXPECT_EQ(t->updates, 5);
    // Each step passes the same fixed 1/60 s, not measured time.
    EXPECT_FLOAT_EQ(t->lastDt, 1.0f / 60);
    t->unscheduleUpdate();
    step(5);
    EXPECT_EQ(t->updates, 5);
}

} // namespace
