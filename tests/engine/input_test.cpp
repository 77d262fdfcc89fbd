/*
 * Feeds raw touches and keys to the director and checks which listeners hear them, in what order
 * and with which coordinates. Input is only queued when it arrives and is delivered by the next
 * step(), so the tests queue first, step, then compare. Most listeners write "name:phase" lines to
 * one shared `log`, which shows the order across listeners. The answer a listener gives when a
 * touch begins decides whether it hears the later phases of that touch.
 */
#include "test_support.h"

#include "engine/event.h"

#include <string>
#include <vector>

namespace {

using namespace zel;
using zeltest::EngineTest;
using zeltest::Sentinel;

// The tests below compare against the literal 6, as in "key:6", so the value is pinned here.
static_assert(KeyCode::KEY_BACK == 6);

class Input : public EngineTest {
protected:
    EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // A listener that writes "name:phase" lines and claims when `claim` says so.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, std::function<bool(Touch*)> claim,
                                       bool swallow = false) {
        // Registers the listener before returning it; tests may still swap single callbacks or
        // disable it afterwards.
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // `name` and `claim` are captured by value, because the touch arrives long after listen()
        // has returned.
        l->onTouchBegan = [this, name, claim](Touch* t, Event*) {
            log.push_back(name + ":began");
            // With no `claim` the listener only records that it was asked and lets the touch go
            // on.
            return claim ? claim(t) : false;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ":cancelled"); };
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    static std::function<bool(Touch*)> always() {
        return [](Touch*) { return true; };
    }
    // Claims touches that land on the node's box.
    static std::function<bool(Touch*)> hits(Node* n) {
        // The bounding box is given in the parent's space, so the touch is converted to that space
        // too. The node must have a parent when the touch arrives.
        return [n](Touch* t) { return n->getBoundingBox().containsPoint(n->getParent()->convertTouchToNodeSpace(t)); };
    }
    // A tap in design coordinates on the default 768×1024 view.
    static void tap(int id, float x, float y) {
        // View y runs down from the top, so design y 100 becomes 924. Both events are just queued,
        // and the caller has to step. This tap() takes the id first and hides the inherited one,
        // which takes it last.
        director()->handleTouchBegin(id, x, 1024 - y);
        director()->handleTouchEnd(id, x, 1024 - y);
    }

    // Shared by the listeners made with listen(), in the order they are called.
    std::vector<std::string> log;
};

TEST_F(Input, TouchesConvertFromViewPixelsToDesign) {
    struct Case {
        Size frame;
        Vec2 view, design;
    };
    // The axes scale independently. On 1536×2048 the point (150, 1948) is halved to (75, 974) and
    // flipped to y 1024 − 974 = 50. On 384×2048 the x of 192 doubles to 384 while the y of 1024
    // halves to 512.
    const Case cases[] = {
        {{768, 1024}, {0, 0}, {0, 1024}},
        {{768, 1024}, {768, 1024}, {768, 0}},
        {{1536, 2048}, {150, 1948}, {75, 50}},
        {{384, 2048}, {192, 1024}, {384, 512}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height);
        GLView* view = director()->getOpenGLView();
        view->setFrameSize(c.frame.width, c.frame.height);
        Vec2 d = view->viewToDesign(c.view);
        EXPECT_NEAR(d.x, c.design.x, 1e-3f);
        EXPECT_NEAR(d.y, c.design.y, 1e-3f);
        // The way back must give the starting point, so both conversions are tested against the
        // same pair.
        Vec2 back = view->designToView(c.design);
        EXPECT_NEAR(back.x, c.view.x, 1e-3f);
        EXPECT_NEAR(back.y, c.view.y, 1e-3f);
    }

    // What a listener sees on a retina-sized frame.
    director()->getOpenGLView()->setFrameSize(1536, 2048);
    Sprite* s = addSprite("a.png", {100, 75});  // covers (50, 50)–(150, 100)
    std::vector<Vec2> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        // The node-space point is measured from the sprite's lower left corner: (75, 50) − (50,
        // 50) = (25, 0).
        seen = {t->getLocation(), t->getLocationInView(), s->convertTouchToNodeSpace(t)};
        // The touch has to be claimed, or the move below would never reach this listener.
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) {
        // (350, 1848) becomes (175, 100). After a single move the previous and the start location
        // are both still (75, 50), which makes the delta (100, 50).
        seen = {t->getLocation(), t->getPreviousLocation(), t->getStartLocation(), t->getDelta()};
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, s);
    director()->handleTouchBegin(1, 150, 1948);
    step();
    EXPECT_EQ(seen, (std::vector<Vec2>{{75, 50}, {150, 1948}, {25, 0}}));
    director()->handleTouchMove(1, 350, 1848);
    step();
    EXPECT_EQ(seen, (std::vector<Vec2>{{175, 100}, {75, 50}, {75, 50}, {100, 50}}));
}

TEST_F(Input, TheNodeDrawnOnTopIsAskedFirst) {
    Node* a = addSprite("a.png", {100, 100});
    Node* b = addSprite("a.png", {100, 100});
    Node* c = addSprite("a.png", {100, 100}, nullptr, -1);
    Node* aOver = addSprite("a.png", {0, 0}, a);
    Node* aUnder = addSprite("a.png", {0, 0}, a, -1);
    // Nobody claims the touch, so it passes through the whole chain and the log shows the full
    // order. That order is the reverse of the drawing order.
    for (auto [node, name] : {std::pair<Node*, const char*>{a, "a"}, {b, "b"}, {c, "c"}, {aOver, "aOver"},
                              {aUnder, "aUnder"}, {layer, "layer"}})
        listen(node, name, nullptr);
    listen(b, "b2", nullptr);  // a second listener of one node comes after the first

    // Drawn: c (below the layer), layer, aUnder, a, aOver, b.
    tap(1, 100, 100);
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"b:began", "b2:began", "aOver:began", "a:began", "aUnder:began",
                                             "layer:began", "c:began"}));

    log.clear();
    // Raising `a` lifts its children with it: they keep their places around `a`, but the whole
    // group is now asked before `b`.
    a->setLocalZOrder(5);
    tap(1, 100, 100);
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"aOver:began", "a:began", "aUnder:began", "b:began", "b2:began",
                                             "layer:began", "c:began"}));

    // Listeners of nodes outside the running scene, or switched off, are never asked.
    log.clear();
    Scene* other = Scene::create();
    // Claims and swallows, so if it were asked by mistake the touch would stop there and the
    // expected list would break.
    listen(other, "other", always(), true);
    // Leaving without cleanup is enough to silence both listeners of `b`.
    b->removeFromParentAndCleanup(false);
    // A second listener on `c`; the first one stays on and still closes the list.
    listen(c, "c-off", always(), true)->setEnabled(false);
    tap(1, 100, 100);
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"aOver:began", "a:began", "aUnder:began", "layer:began", "c:began"}));
}

TEST_F(Input, ClaimingAndSwallowing) {
    struct Case {
        // The first value is what the top listener returns, the second its swallow setting, the
        // third whether it stops the event. Swallowing without claiming changes nothing, so the
        // first two rows expect the same. Claiming without swallowing gives both nodes each phase.
        // Stopping cuts off the lower node even though nothing was claimed.
        bool topClaims, topSwallows, topStops;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, false, false, {"top:began", "low:began", "low:moved", "low:ended"}},
        {false, true, false, {"top:began", "low:began", "low:moved", "low:ended"}},
        {true, false, false, {"top:began", "low:began", "top:moved", "low:moved", "top:ended", "low:ended"}},
        {true, true, false, {"top:began", "top:moved", "top:ended"}},
        {false, false, true, {"top:began"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "claims " << c.topClaims << " swallows " << c.topSwallows << " stops "
                                        << c.topStops);
        Node* low = addSprite("a.png", {100, 100});
        Node* top = addSprite("a.png", {100, 100});
        listen(low, "low", always());
        // The claim is left out because the callback is replaced below by one that can reach the
        // event.
        auto* t = listen(top, "top", nullptr, c.topSwallows);
        t->onTouchBegan = [this, &c](Touch*, Event* e) {
            log.push_back("top:began");
            if (c.topStops) e->stopPropagation();
            return c.topClaims;
        };
        // View y 924 is design y 100, the centre of both sprites. All three phases are delivered
        // within one step.
        director()->handleTouchBegin(1, 100, 924);
        director()->handleTouchMove(1, 110, 924);
        director()->handleTouchEnd(1, 110, 924);
        step();
        EXPECT_EQ(log, c.expected);
        log.clear();
        // Both nodes leave, and a frame runs, so that their listeners cannot answer in the next
        // case.
        low->removeFromParent();
        top->removeFromParent();
        step();
    }
}

TEST_F(Input, TouchesAreTrackedById) {
    Node* low = addSprite("a.png", {384, 512});
    Node* top = addSprite("b.png", {100, 100});
    // Claims wherever the touch lands, even far from the sprite, so it receives what the top node
    // lets go.
    listen(low, "low", always());
    listen(top, "top", hits(top), true);
    // Touch 1 is claimed and swallowed by the top node, so the lower one never hears of it. Touch
    // 2 misses the top node, which is asked but declines, and goes to the lower one. The mixed
    // order of the moves shows that each id keeps its own claimants.
    director()->handleTouchBegin(1, 100, 924);  // on top
    director()->handleTouchBegin(2, 600, 300);  // off top
    director()->handleTouchMove(2, 610, 300);
    director()->handleTouchMove(1, 105, 924);
    director()->handleTouchEnd(2, 610, 300);
    director()->handleTouchCancel(1, 105, 924);
    director()->handleTouchMove(1, 105, 924);  // after the end: carries no meaning
    director()->handleTouchEnd(3, 0, 0);       // never began
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "top:began", "low:began", "low:moved", "top:moved",
                                             "low:ended", "top:cancelled"}));
}

TEST_F(Input, InputWaitsForTheNextFrame) {
    listen(layer, "layer", always());
    director()->handleTouchBegin(1, 10, 10);
    EXPECT_TRUE(log.empty());
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"layer:began"}));
}

TEST_F(Input, TheGlobalSwitchSilencesEverything) {
    listen(layer, "touch", always());
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](int code, Event*) { log.push_back("key:" + std::to_string(code)); };
    dispatcher()->addEventListenerWithSceneGraphPriority(keys, layer);

    // Both the queueing and the step happen while dispatch is off. The input is used up rather
    // than saved, since the log after switching on holds only the second round.
    dispatcher()->setEnabled(false);
    tap(1, 10, 10);
    director()->handleKeyReleased(KeyCode::KEY_BACK);
    step();
    EXPECT_TRUE(log.empty());

    dispatcher()->setEnabled(true);
    tap(1, 10, 10);
    director()->handleKeyReleased(KeyCode::KEY_BACK);
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"touch:began", "touch:ended", "key:6"}));

    // A callback that switches dispatch off stops the listeners after it at once.
    log.clear();
    auto* first = EventListenerTouchOneByOne::create();
    first->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("first");
        dispatcher()->setEnabled(false);
        // Returns false, so without the switch the listener on `layer` would be asked next and
        // write "touch:began".
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(first, addSprite("a.png", {10, 10}));
    tap(1, 10, 10);
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

// Takes keys through the layer's own virtual method rather than through a separate listener
// object, so both routes can be compared.
class KeyLayer : public Layer {
public:
    std::vector<int> released;
    void onKeyReleased(int keyCode) override { released.push_back(keyCode); }
};

TEST_F(Input, KeysReachKeyboardListenersAndLayers) {
    auto* keyLayer = createNode<KeyLayer>();
    scene->addChild(keyLayer);
    keyLayer->setKeyboardEnabled(true);
    EXPECT_TRUE(keyLayer->isKeyboardEnabled());
    std::vector<std::string> keys;
    auto* l = EventListenerKeyboard::create();
    l->onKeyPressed = [&](int code, Event*) { keys.push_back("down " + std::to_string(code)); };
    l->onKeyReleased = [&](int code, Event*) { keys.push_back("up " + std::to_string(code)); };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, layer);

    director()->handleKeyPressed(KeyCode::KEY_BACK);
    director()->handleKeyReleased(KeyCode::KEY_BACK);
    director()->handleKeyReleased(KeyCode::KEY_ENTER);
    step();
    // The press is missing because the layer overrides only the release; 35 is the code of
    // KEY_ENTER.
    EXPECT_EQ(keyLayer->released, (std::vector<int>{6, 35}));
    // The same releases also reached the layer above: hearing a key does not take it away from
    // others.
    EXPECT_EQ(keys, (std::vector<std::string>{"down 6", "up 6", "up 35"}));

    keyLayer->setKeyboardEnabled(false);
    director()->handleKeyReleased(KeyCode::KEY_BACK);
    step();
    EXPECT_EQ(keyLayer->released.size(), 2u);

    // A layer that turns its keys off from inside its own key callback, then leaves the scene.
    keyLayer->setKeyboardEnabled(true);
    // Counted with `keyLayer` switched on and before `quitter` exists, so the number must return
    // once both of the quitter's listeners are gone.
    const auto listeners = dispatcher()->listenerCount();
    auto* quitter = createNode<KeyLayer>();
    scene->addChild(quitter);
    quitter->setKeyboardEnabled(true);
    auto* off = EventListenerKeyboard::create();
    // Removes listeners while the dispatcher is still delivering this very key; the remaining ones
    // must not be skipped.
    off->onKeyReleased = [quitter](int, Event*) {
        quitter->setKeyboardEnabled(false);
        quitter->removeFromParent();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(off, quitter);
    director()->handleKeyReleased(KeyCode::KEY_SPACE);
    step(2);
    EXPECT_EQ(dispatcher()->listenerCount(), listeners);
    EXPECT_EQ(keyLayer->released.back(), KeyCode::KEY_SPACE);
}

TEST_F(Input, NodeRemovedInItsOwnTouchCallbackStaysValid) {
    bool freed = false;
    Node* n = Sentinel::create(&freed);
    n->setContentSize({100, 100});
    layer->addChild(n);
    auto* l = listen(n, "n", always());
    // Replaces the logging callback from listen(). The node leaves the scene first and is then
    // used for a conversion, so it has to stay alive until the frame is over.
    l->onTouchEnded = [&, n](Touch* t, Event*) {
        n->removeFromParent();
        log.push_back("ended at " + std::to_string(int(n->convertTouchToNodeSpace(t).x)));
        EXPECT_FALSE(freed);
    };
    // Includes the node's own listener, which has to disappear together with the node; hence the
    // `before - 1` below.
    const auto before = dispatcher()->listenerCount();
    tap(1, 30, 30);
    step();
    EXPECT_TRUE(freed);
    EXPECT_EQ(log, (std::vector<std::string>{"n:began", "ended at 30"}));
    EXPECT_EQ(dispatcher()->listenerCount(), before - 1);
    // A second tap on the same spot finds no listener, so the log keeps its two lines.
    tap(1, 30, 30);
    step();
    EXPECT_EQ(log.size(), 2u);
}

} // namespace
