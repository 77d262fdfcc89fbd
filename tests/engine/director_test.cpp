/*
 * Steps the director frame by frame and checks what happens in which frame: the order of work
 * inside one frame, scene swaps with and without a transition, queued replacements, reset, tasks
 * from other threads and a stopped loop. Time advances 1/60 s per frame, so one second after frame
 * 10 is frame 70. Sentinels report through a flag when they are freed, a callback renderer
 * observes the draws, and the event log tells when a replacement was asked for and when a scene
 * was fully shown.
 */
#include "test_support.h"

#include "engine/event.h"

#include <string>
#include <thread>
#include <vector>

namespace dirtest {
// Screen layers: a scene is known in the log by the class of its first child.
class FirstScreen : public zel::Layer {};
class SecondScreen : public zel::Layer {};
class ThirdScreen : public zel::Layer {};
class FourthScreen : public zel::Layer {};
} // namespace dirtest

namespace {

using namespace zel;
using zeltest::EngineTest;
using zeltest::Sentinel;

// Draws nothing itself; it passes the two scenes and the progress on to a callback and drops the
// transition.
class CallbackRenderer : public FrameRenderer {
public:
    std::function<void(Scene*, Scene*, float)> onDraw;
    void drawFrame(Scene* running, Scene* outgoing, float progress, const Transition&) override {
        // The check allows the renderer to be attached while no callback is set.
        if (onDraw) onDraw(running, outgoing, progress);
    }
};

class DirectorTest : public EngineTest {
protected:
    void TearDown() override {
        // Detached before the base tears down, because `onDraw` may still refer to locals of a
        // test body that has already returned.
        director()->setRenderer(nullptr);
        EngineTest::TearDown();
    }

    // A scene whose screen layer is `T`; the layer is returned through `screen`.
    template <class T>
    Scene* makeScene(Node** screen = nullptr) {
        // The caller gets no ownership: a scene that has to survive a frame before the director
        // takes it must be held in a RefPtr.
        Scene* s = Scene::create();
        auto* l = createNode<T>();
        s->addChild(l);
        if (screen) *screen = l;
        return s;
    }

    // Lists the class of each "scene" entry, oldest first. The log keeps growing until it is
    // cleared, so tests clear it before the part they want to check.
    static std::vector<std::string> sceneEvents() {
        std::vector<std::string> out;
        for (const auto* r : EventLog::instance().find("scene")) out.push_back(r->str("class"));
        return out;
    }

    // A member rather than a local, so it is still there when TearDown() detaches it.
    CallbackRenderer renderer;
};

TEST_F(DirectorTest, FrameOrderIsInputTimersActionsTasksSwapDrawThenFree) {
    std::vector<std::string> order;
    // Needs no RefPtr: the input phase of the very first step hands it to the director.
    Scene* next = makeScene<dirtest::SecondScreen>();
    bool freed = false;
    Node* doomed = Sentinel::create(&freed);
    layer->addChild(doomed);

    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        order.push_back("input");
        // Asked for in the first phase of the frame, yet the task phase must still find the old
        // scene running; only the draw sees the new one.
        director()->replaceScene(next);
        return false;
    };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
    // A delay of 0 fires in the coming frame. The callback removes `doomed`, which must
    // nevertheless stay alive until after the draw.
    layer->scheduleOnce(
        [&](float) {
            order.push_back("timer");
            doomed->removeFromParent();
        },
        0, "t");
    layer->runAction(CallFunc::create([&] { order.push_back("action"); }));
    MainThreadQueue::instance().post([&] {
        // A swap that came too early would write the other label and so fail the comparison of the
        // whole list.
        order.push_back(director()->getRunningScene() == scene ? "task" : "task after the swap");
    });
    renderer.onDraw = [&](Scene* running, Scene*, float) {
        order.push_back(running == next ? "draw" : "draw before the swap");
        EXPECT_FALSE(freed) << "freed before the frame ended";
    };
    director()->setRenderer(&renderer);
    // Only queues the touch; the listener hears it in the step below.
    director()->handleTouchBegin(1, 10, 10);

    step();
    EXPECT_EQ(order, (std::vector<std::string>{"input", "timer", "action", "task", "draw"}));
    EXPECT_TRUE(freed);
    EXPECT_EQ(director()->getRunningScene(), next);
}

TEST_F(DirectorTest, ReplacingWithoutTransitionSwapsAtTheEndOfTheFrame) {
    EventLog::instance().clear();
    bool oldFreed = false;
    layer->addChild(Sentinel::create(&oldFreed));
    Node* screen = nullptr;
    RefPtr<Scene> next(makeScene<dirtest::SecondScreen>(&screen));  // kept: built frames before it is shown
    std::vector<std::uint64_t> fired;
    // The scene is not running yet, so this second starts counting when the scene enters in frame
    // 10, and the timer fires in frame 10 + 60 = 70.
    screen->scheduleOnce([&](float) { fired.push_back(frame()); }, 1, "k");

    atFrame(10, [&] {
        // Inside frame 10 this merely records the request, as the check on the next line shows.
        director()->replaceScene(next.get(), Transition::none());
        EXPECT_EQ(director()->getRunningScene(), scene) << "swapped before the frame ended";
    });
    stepTo(10);
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_FALSE(director()->isInTransition());
    EXPECT_TRUE(oldFreed);
    EXPECT_TRUE(screen->isRunning());
    stepTo(80);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{70}));

    // A "replace" entry is written when the replacement is requested, a "scene" entry when the new
    // scene is in place. Without a transition both belong to the same frame.
    const auto replaces = EventLog::instance().find("replace");
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_EQ(replaces[0]->str("class"), "dirtest::SecondScreen");
    EXPECT_EQ(replaces[0]->str("transition"), "none");
    EXPECT_EQ(sceneEvents(), (std::vector<std::string>{"dirtest::SecondScreen"}));
    EXPECT_NEAR(EventLog::instance().find("scene")[0]->t, 10 / 60.0, 1e-9);
}

TEST_F(DirectorTest, RunWithSceneStartsAtOnceAndLogsIt) {
    // Drops the engine started by the fixture, so that the first scene can be run by hand on a new
    // view.
    director()->reset();
    EventLog::instance().clear();
    director()->setOpenGLView(GLView::create("t"));
    Node* screen = nullptr;
    Scene* first = makeScene<dirtest::FirstScreen>(&screen);
    director()->runWithScene(first);
    EXPECT_EQ(director()->getRunningScene(), first);
    // No step has been made: unlike replaceScene(), this call does not wait for the end of a
    // frame.
    EXPECT_TRUE(screen->isRunning());
    ASSERT_EQ(EventLog::instance().count("replace", "class", "dirtest::FirstScreen"), 1u);
    EXPECT_EQ(EventLog::instance().find("replace")[0]->str("transition"), "none");
    EXPECT_EQ(sceneEvents(), (std::vector<std::string>{"dirtest::FirstScreen"}));
    Scene* plain = Scene::create();
    // A scene with no children falls back to its own class name.
    EXPECT_EQ(plain->screenClassName(), "Scene");
    plain->addChild(Node::create(), 5);
    plain->addChild(Sprite::create(), -5);  // drawn first, but the screen is the first to arrive
    EXPECT_EQ(plain->screenClassName(), "Node");
}

// One timeline for both transitions, asked for in frame 10 and lasting one second.
TEST_F(DirectorTest, TransitionTimeline) {
    // Both kinds must keep the same timeline; only the position checks for the slide differ. Each
    // round restarts the engine, so frame numbers begin again at 0 and `layer` and `scene` are
    // new.
    for (Transition t : {Transition::fade(1), Transition::slideInR(1)}) {
        SCOPED_TRACE(t.name());
        director()->reset();
        startEngine();
        renderer.onDraw = nullptr;  // the last round's callback points at its locals
        director()->setRenderer(&renderer);
        // The counts further down must cover this round only.
        EventLog::instance().clear();
        auto* dispatcher = director()->getEventDispatcher();

        bool outgoingFreed = false;
        layer->addChild(Sentinel::create(&outgoingFreed));
        std::vector<std::uint64_t> outgoingTicks;
        layer->schedule([&](float) { outgoingTicks.push_back(frame()); }, "tick");
        std::vector<std::string> touches;
        // Records who was asked without claiming the touch, so one listener cannot hide the touch
        // from another.
        auto listenOn = [&](Node* n, const char* name) {
            auto* l = EventListenerTouchOneByOne::create();
            l->onTouchBegan = [&touches, name](Touch*, Event*) {
                touches.push_back(name);
                return false;
            };
            dispatcher->addEventListenerWithSceneGraphPriority(l, n);
        };
        listenOn(layer, "outgoing");

        stepTo(5);
        Node* screen = nullptr;
        RefPtr<Scene> next(makeScene<dirtest::SecondScreen>(&screen));  // built early: its clock waits
        std::vector<std::uint64_t> incomingOnce;
        int incomingTicks = 0;
        // Set in frame 5, but expected in frame 70: one second after the scene enters in frame 10.
        screen->scheduleOnce([&](float) { incomingOnce.push_back(frame()); }, 1, "once");
        screen->schedule([&](float) { ++incomingTicks; }, "tick");
        listenOn(screen, "incoming");
        std::vector<std::pair<std::uint64_t, float>> drawn;
        renderer.onDraw = [&](Scene* running, Scene* outgoing, float progress) {
            // Samples the start, middle and end of the transition. A draw without an outgoing
            // scene is stored as -1, which cannot be mistaken for a progress value.
            if (running == next && (frame() == 10 || frame() == 40 || frame() == 70))
                drawn.emplace_back(frame(), outgoing ? progress : -1);
        };

        atFrame(10, [&] { director()->replaceScene(next.get(), t); });
        stepTo(10);
        EXPECT_TRUE(director()->isInTransition());
        EXPECT_EQ(director()->getRunningScene(), next);
        EXPECT_EQ(director()->getOutgoingScene(), scene);
        EXPECT_TRUE(screen->isRunning()) << "the incoming scene enters when the transition starts";
        EXPECT_TRUE(layer->isRunning());
        // Dispatch is switched off for the whole transition and comes back in the frame that ends
        // it.
        EXPECT_FALSE(dispatcher->isEnabled());
        // The incoming scene is already running, but it is logged as shown only once the
        // transition has finished.
        EXPECT_TRUE(sceneEvents().empty());
        if (t.kind == Transition::Kind::SlideInR) {
            // The slide starts one full design width, 768, to the right; half a second later it
            // has covered half of that and stands at 384.
            EXPECT_EQ(next->getPositionX(), 768);
        }

        stepTo(40);
        if (t.kind == Transition::Kind::SlideInR) {
            EXPECT_NEAR(next->getPositionX(), 384, 0.01f);
        }
        // Delivered while dispatch is off, so it is lost. It must not be replayed later either:
        // the final check of `touches` would then hold more than one entry.
        director()->handleTouchBegin(1, 10, 10);
        stepTo(69);
        EXPECT_TRUE(director()->isInTransition());
        EXPECT_FALSE(dispatcher->isEnabled());
        EXPECT_TRUE(touches.empty()) << "touches reached a listener during the transition";
        EXPECT_TRUE(incomingOnce.empty());

        step();  // frame 70: one second after the start
        EXPECT_FALSE(director()->isInTransition());
        EXPECT_EQ(director()->getOutgoingScene(), nullptr);
        EXPECT_TRUE(dispatcher->isEnabled());
        EXPECT_EQ(next->getPosition(), Vec2(0, 0));
        EXPECT_EQ(incomingOnce, (std::vector<std::uint64_t>{70}));
        // One tick for each of the frames 11 to 70; the frame in which the scene enters does not
        // count.
        EXPECT_EQ(incomingTicks, 60);
        ASSERT_FALSE(outgoingTicks.empty());
        EXPECT_EQ(outgoingTicks.back(), 70u) << "the outgoing scene updates until the end";
        // 70 ticks with the last in frame 70 mean that the outgoing scene missed no frame, before
        // or during the transition.
        EXPECT_EQ(outgoingTicks.size(), 70u);
        EXPECT_TRUE(outgoingFreed);
        EXPECT_EQ(sceneEvents(), (std::vector<std::string>{"dirtest::SecondScreen"}));
        EXPECT_NEAR(EventLog::instance().find("scene")[0]->t, 70 / 60.0, 1e-9);
        const auto replaces = EventLog::instance().find("replace");
        ASSERT_EQ(replaces.size(), 1u);
        EXPECT_EQ(replaces[0]->str("transition"), t.name());
        EXPECT_EQ(replaces[0]->number("duration"), 1.0);
        EXPECT_NEAR(replaces[0]->t, 10 / 60.0, 1e-9);
        using D = std::vector<std::pair<std::uint64_t, float>>;
        ASSERT_EQ(drawn.size(), 3u);
        // Frame 10 draws progress 0, frame 40 is 30 of 60 frames in and gives 0.5, and frame 70
        // has no outgoing scene left.
        EXPECT_EQ(drawn[0], (D::value_type{10, 0.0f}));
        EXPECT_EQ(drawn[1].first, 40u);
        EXPECT_NEAR(drawn[1].second, 0.5f, 1e-4f);
        EXPECT_EQ(drawn[2], (D::value_type{70, -1.0f}));

        // Reuses the id of the touch that began during the transition and never ended; a new
        // beginning must be accepted all the same.
        director()->handleTouchBegin(1, 10, 10);
        step();
        EXPECT_EQ(touches, (std::vector<std::string>{"incoming"}));
        // Detached before the locals captured by `onDraw` go out of scope at the end of the round.
        director()->setRenderer(nullptr);
    }
}

TEST_F(DirectorTest, ReplacementsAskedDuringATransitionAreQueued) {
    EventLog::instance().clear();
    // These scenes wait until frames 10, 40 and 50 before the director takes them, so references
    // must keep them alive till then.
    RefPtr<Scene> keepSecond(makeScene<dirtest::SecondScreen>()), keepThird(makeScene<dirtest::ThirdScreen>());
    RefPtr<Scene> keepFourth(makeScene<dirtest::FourthScreen>());
    Scene* second = keepSecond.get();
    Scene* third = keepThird.get();
    Scene* fourth = keepFourth.get();
    bool secondFreed = false, thirdFreed = false;
    second->addChild(Sentinel::create(&secondFreed));
    third->addChild(Sentinel::create(&thirdFreed));

    // The fade runs from frame 10 to 70. The slide asked for in frame 40 therefore starts in 70
    // and takes 30 frames, to 100, where the plain replacement from frame 50 takes its turn.
    atFrame(10, [&] { director()->replaceScene(second, Transition::fade(1)); });
    atFrame(40, [&] { director()->replaceScene(third, Transition::slideInR(0.5f)); });
    atFrame(50, [&] { director()->replaceScene(fourth); });
    stepTo(50);
    // Dropping these references lets the sentinels show when the director releases a scene, and
    // makes the queue alone responsible for keeping the third one alive.
    keepSecond = keepThird = RefPtr<Scene>();  // from here on the director alone keeps them
    EXPECT_TRUE(director()->hasPendingReplacement());
    EXPECT_EQ(director()->getRunningScene(), second);

    stepTo(70);  // the fade ends and the slide starts in the same frame
    EXPECT_EQ(director()->getRunningScene(), third);
    EXPECT_EQ(director()->getOutgoingScene(), second);
    EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());
    // The third scene is running by now but still sliding in, so it has no entry yet.
    EXPECT_EQ(sceneEvents(), (std::vector<std::string>{"dirtest::SecondScreen"}));

    stepTo(99);
    EXPECT_EQ(director()->getRunningScene(), third);
    step();  // the slide ends, and the plain replacement follows at once
    EXPECT_EQ(director()->getRunningScene(), fourth);
    EXPECT_FALSE(director()->isInTransition());
    EXPECT_FALSE(director()->hasPendingReplacement());
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    EXPECT_TRUE(secondFreed);
    EXPECT_TRUE(thirdFreed);
    EXPECT_EQ(sceneEvents(),
              (std::vector<std::string>{"dirtest::SecondScreen", "dirtest::ThirdScreen", "dirtest::FourthScreen"}));
    EXPECT_EQ(EventLog::instance().count("replace"), 3u) << "every request is logged when asked";
}

TEST_F(DirectorTest, ResetGivesAFreshEngine) {
    // A busy engine: a transition under way, a replacement waiting, timers, actions, input, tasks.
    Sprite* s = addSprite("a.png", {0, 0});
    s->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    s->schedule([](float) {}, 0.5f, "k");
    bool taskRan = false, touched = false;
    auto* l = EventListenerTouchOneByOne::create();
    // The assignment doubles as the return value, so the touch is both recorded and claimed.
    l->onTouchBegan = [&](Touch*, Event*) { return touched = true; };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
    // Two requests in one frame: the fade would last until frame 160, so at frame 130 it is half
    // done and the second request is still waiting.
    atFrame(100, [&] {
        director()->replaceScene(makeScene<dirtest::SecondScreen>(), Transition::fade(1));
        director()->replaceScene(makeScene<dirtest::ThirdScreen>());
    });
    stepTo(130);
    ASSERT_TRUE(director()->isInTransition());
    // The task and the touch are queued with no step after them, so reset() finds them undelivered
    // and has to discard them.
    MainThreadQueue::instance().post([&] { taskRan = true; });
    director()->handleTouchBegin(1, 10, 10);

    director()->reset();
    // Objects waiting in the pool still count as alive; draining it first means that a difference
    // from the baseline is a real leftover.
    AutoreleasePool::instance().drain();
    EXPECT_EQ(liveRefCount(), baseline()) << "reset left objects alive";
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_FALSE(director()->isInTransition());
    EXPECT_FALSE(director()->hasPendingReplacement());
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    EXPECT_EQ(director()->getEventDispatcher()->listenerCount(), 0u);
    EXPECT_EQ(director()->getScheduler()->size(), 0u);
    EXPECT_EQ(director()->getActionManager()->size(), 0u);
    EXPECT_EQ(director()->getTotalFrames(), 0u);

    // The next launch runs on a clean clock.
    startEngine();
    auto* again = EventListenerTouchOneByOne::create();
    // Sets the same flag as the old listener, so a touch that survived the reset would be noticed
    // here.
    again->onTouchBegan = [&](Touch*, Event*) { return touched = true; };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(again, layer);
    Sprite* fresh = addSprite("a.png", {0, 0});
    std::vector<std::uint64_t> fired;
    // Two seconds on the new clock are frame 120, and the one-second move ends in frame 60. A
    // clock that kept its old time would shift these frames.
    fresh->scheduleOnce([&](float) { fired.push_back(frame()); }, 2, "two");
    fresh->runAction(MoveTo::create(1, {300, 0}));
    stepTo(59);
    EXPECT_NE(fresh->getPositionX(), 300);
    step();
    EXPECT_EQ(fresh->getPositionX(), 300) << "the move ran late after the reset";
    stepTo(130);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{120})) << "the timer ran late after the reset";
    EXPECT_FALSE(taskRan);
    EXPECT_FALSE(touched);
}

TEST_F(DirectorTest, TasksPostedFromOtherThreadsRunInTheNextFrameOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> ran;
    std::thread::id ranOn;
    std::thread worker([&] {
        MainThreadQueue::instance().post([&] {
            ranOn = std::this_thread::get_id();
            ran.push_back("from worker");
            // Posted while the queue runs: waits for the next frame.
            MainThreadQueue::instance().post([&] { ran.push_back("follow-up"); });
        });
    });
    // Joining first guarantees that the task is already queued, and that the worker is gone before
    // `ran` is read.
    worker.join();
    EXPECT_TRUE(ran.empty()) << "a task ran inside post()";
    // Runs only what was queued when the queue began its work; the follow-up posted from inside
    // the task is left for the second step.
    step();
    EXPECT_EQ(ran, (std::vector<std::string>{"from worker"}));
    EXPECT_EQ(ranOn, mainThread);
    step();
    EXPECT_EQ(ran, (std::vector<std::string>{"from worker", "follow-up"}));
}

TEST_F(DirectorTest, StoppedLoopFreezesTime) {
    int ticks = 0;
    layer->schedule([&](float) { ++ticks; }, "k");
    step(3);
    director()->stopAnimation();
    // These ten steps count for nothing: neither the frame number nor the timer moves.
    step(10);
    EXPECT_EQ(frame(), 3u);
    EXPECT_EQ(ticks, 3);
    director()->startAnimation();
    step();
    // One step gives one tick; the time spent stopped is not made up.
    EXPECT_EQ(ticks, 4);
}

} // namespace
