/*
 * Runs the engine's actions one frame at a time and checks the exact frame on which they move,
 * fire, stop or end. A second is 60 frames, so an action of d seconds has to finish on its frame d
 * * 60. step advances by a number of frames and stepTo goes to an absolute one. The timing tests
 * usually stop one frame early, check that the end has not been reached, then take the last step.
 * Probe actions count starts, updates and stops, and a Sentinel node reports when it is freed.
 */
#include "test_support.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zel;
using zeltest::EngineTest;
using zeltest::ProbeAction;
using zeltest::ProbeLog;
using zeltest::Sentinel;

using Actions = EngineTest;

TEST_F(Actions, MoveToStartedBeforeTheFirstFrameEndsExactlyOnFrame60) {
    // stepTo counts absolute frames, so the 59 and the final step below mean the action's own
    // frames only if nothing has run yet.
    ASSERT_EQ(frame(), 0u);
    Sprite* s = addSprite("a.png", {100, 100});
    s->runAction(MoveTo::create(1, {400, 250}));
    stepTo(59);
    EXPECT_NE(s->getPosition(), Vec2(400, 250)) << "arrived early";
    EXPECT_EQ(s->getNumberOfRunningActions(), 1);
    step();
    EXPECT_EQ(s->getPosition(), Vec2(400, 250)) << "not exactly at the target on frame 60";
    EXPECT_EQ(s->getNumberOfRunningActions(), 0);
}

// The action is added during frame 30 and takes its first step in frame 31. Its 60 frames
// therefore end on frame 90, not 89.
TEST_F(Actions, StartedDuringAFrameStartCountingWithTheNext) {
    Sprite* s = addSprite("a.png", {100, 100});
    atFrame(30, [s] { s->runAction(MoveTo::create(1, {400, 100})); });
    stepTo(30);
    EXPECT_EQ(s->getPosition(), Vec2(100, 100)) << "no step in the frame that started it";
    stepTo(89);
    EXPECT_NE(s->getPosition(), Vec2(400, 100));
    step();
    EXPECT_EQ(s->getPosition(), Vec2(400, 100));
}

// Every interval, wrapped or not, lands exactly on its end state on its last frame, and not before.
TEST_F(Actions, IntervalsEndExactlyOnTheirLastFrame) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        // The duration times 60: 0.25 s repeated four times is 60 frames, and a 2 min delay is
        // 7200.
        int frames;
        std::function<bool(Sprite*)> atEnd;
    };
    // Compares for exact equality on purpose, since an action has to set its end value and not
    // just come close. The fractions used, such as 100 - 37.5 = 62.5 and 100 + 12.25 = 112.25,
    // have exact float values, so rounding in the expected numbers cannot spoil the comparison.
    auto at = [](float x, float y) { return [x, y](Sprite* s) { return s->getPosition() == Vec2(x, y); }; };
    // Every case starts at 100, 100 with scale 1, rotation 0 and full opacity, so ScaleBy 3 ends
    // at 3. RotateTo 270 ends at -90 because a quarter turn backwards reaches the same angle as
    // three quarters forwards. The jump in place ends where it began and passes the early check
    // only because it is still in the air one frame before landing.
    const Case cases[] = {
        {"MoveTo", [] { return MoveTo::create(1, {400, 250}); }, 60, at(400, 250)},
        {"MoveBy", [] { return MoveBy::create(1, {-37.5f, 12.25f}); }, 60, at(62.5f, 112.25f)},
        {"JumpTo", [] { return JumpTo::create(0.5f, {300, 100}, 50, 2); }, 30, at(300, 100)},
        {"JumpBy in place", [] { return JumpBy::create(1, {0, 0}, 80, 3); }, 60, at(100, 100)},
        {"ScaleTo", [] { return ScaleTo::create(1, 2.5f, 0.5f); }, 60,
         [](Sprite* s) { return s->getScaleX() == 2.5f && s->getScaleY() == 0.5f; }},
        {"ScaleBy", [] { return ScaleBy::create(2, 3); }, 120, [](Sprite* s) { return s->getScale() == 3; }},
        {"RotateTo turns the short way", [] { return RotateTo::create(1, 270); }, 60,
         [](Sprite* s) { return s->getRotation() == -90; }},
        {"RotateBy", [] { return RotateBy::create(0.5f, 450); }, 30, [](Sprite* s) { return s->getRotation() == 450; }},
        {"FadeTo", [] { return FadeTo::create(1, 10); }, 60, [](Sprite* s) { return s->getOpacity() == 10; }},
        {"FadeOut", [] { return FadeOut::create(0.5f); }, 30, [](Sprite* s) { return s->getOpacity() == 0; }},
        {"TintTo", [] { return TintTo::create(1, 10, 20, 30); }, 60,
         [](Sprite* s) { return s->getColor() == Color3B{10, 20, 30}; }},
        {"EaseBackIn", [] { return EaseBackIn::create(MoveTo::create(1, {400, 250})); }, 60, at(400, 250)},
        {"EaseBackOut", [] { return EaseBackOut::create(MoveTo::create(1, {400, 250})); }, 60, at(400, 250)},
        {"EaseBackInOut", [] { return EaseBackInOut::create(MoveTo::create(2, {400, 250})); }, 120, at(400, 250)},
        {"Sequence", [] { return Sequence::create({MoveBy::create(0.5f, {10, 0}), MoveBy::create(0.5f, {0, 10})}); }, 60,
         at(110, 110)},
        {"Spawn", [] { return Spawn::create({MoveTo::create(1, {300, 300}), FadeTo::create(0.5f, 0)}); }, 60,
         [](Sprite* s) { return s->getPosition() == Vec2(300, 300) && s->getOpacity() == 0; }},
        {"Repeat", [] { return Repeat::create(MoveBy::create(0.25f, {10, 0}), 4); }, 60, at(140, 100)},
        // Long runs: a float sum of frame times is a frame off by then.
        {"MoveTo over 30 s", [] { return MoveTo::create(30, {400, 250}); }, 1800, at(400, 250)},
        {"Place after a 20 s delay", [] { return Sequence::create({DelayTime::create(20), Place::create({1, 2})}); },
         1200, at(1, 2)},
        {"Place after 2 min", [] { return Sequence::create({DelayTime::create(120), Place::create({1, 2})}); }, 7200,
         at(1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* s = addSprite("a.png", {100, 100});
        // The action is made here, not in the table, so each case gets a new one at the moment its
        // own frames start to count.
        s->runAction(c.make());
        // Together with the single step below this pins the end from both sides: one frame early
        // and one frame late both fail.
        step(c.frames - 1);
        EXPECT_FALSE(c.atEnd(s)) << "at the end a frame early";
        EXPECT_EQ(s->getNumberOfRunningActions(), 1);
        step();
        EXPECT_TRUE(c.atEnd(s)) << "position " << s->getPositionX() << "," << s->getPositionY() << " scale "
                                << s->getScaleX() << "," << s->getScaleY() << " rotation " << s->getRotation()
                                << " opacity " << int(s->getOpacity());
        EXPECT_EQ(s->getNumberOfRunningActions(), 0);
        s->removeFromParent();
    }
}

TEST_F(Actions, BackEasingCurves) {
    struct Case {
        float t, in, out, inOut;
    };
    // Overshoot 1.70158; in-out scales it by 1.525.
    const Case cases[] = {
        {0, 0, 0, 0},
        {0.25f, -0.0641366f, 0.8174097f, -0.0996818f},
        {0.5f, -0.0876975f, 1.0876975f, 0.5f},
        {0.75f, 0.1825903f, 1.0641366f, 1.0996818f},
        {1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(easing::backIn(c.t), c.in, 1e-5f);
        EXPECT_NEAR(easing::backOut(c.t), c.out, 1e-5f);
        EXPECT_NEAR(easing::backInOut(c.t), c.inOut, 1e-5f);
    }
    // The dip below zero and the overshoot above one are the point of these curves.
    float lowest = 1, highest = 0;
    // Sampling at steps of 0.01 comes close enough to the extremes, which lie near t = 0.42 for
    // the dip and t = 0.58 for the overshoot, to meet the tolerance of 0.001.
    for (int i = 0; i <= 100; ++i) {
        lowest = std::min(lowest, easing::backIn(i / 100.0f));
        highest = std::max(highest, easing::backOut(i / 100.0f));
    }
    EXPECT_NEAR(lowest, -0.1f, 1e-3f);
    EXPECT_NEAR(highest, 1.1f, 1e-3f);
}

TEST_F(Actions, CompositesCloneTheirInnerActions) {
    // The reference keeps the original alive through the 90 frames, so that its target can still
    // be read afterwards.
    RefPtr<MoveBy> keep(MoveBy::create(0.5f, {10, 0}));
    MoveBy* hop = keep.get();
    // If the sequence ran the shared object itself, its three places would share one state of
    // progress. Separate clones give three full hops: 3 * 10 = 30 after 1.5 s, which is 90 frames.
    Sequence* three = Sequence::create({hop, hop, hop});  // one object, three places
    Sprite* a = addSprite("a.png", {0, 0});
    Sprite* b = addSprite("a.png", {0, 0});
    Sprite* c = addSprite("a.png", {0, 0});
    Sprite* d = addSprite("a.png", {0, 0});
    a->runAction(three);
    // The clone is taken after the original has been started on another sprite, and it still has
    // to run the whole path on its own.
    b->runAction(three->clone());
    c->runAction(Repeat::create(hop, 2));
    d->runAction(Spawn::create({hop, MoveBy::create(0.5f, {0, 10})}));
    step(90);
    EXPECT_EQ(a->getPosition(), Vec2(30, 0));
    EXPECT_EQ(b->getPosition(), Vec2(30, 0));
    EXPECT_EQ(c->getPosition(), Vec2(20, 0));
    EXPECT_EQ(d->getPosition(), Vec2(10, 10));
    EXPECT_EQ(hop->getTarget(), nullptr) << "the original is never run itself";

    // Reversal plays the steps backwards, each one reversed.
    Sprite* e = addSprite("a.png", {0, 0});
    // The reverse runs 0, -20 first and -10, 0 second. After 30 frames the sprite has finished the
    // vertical move, and after 60 it stands at -10, -20. Had the order been kept and just the
    // signs turned, x would have moved first.
    e->runAction(Sequence::create({MoveBy::create(0.5f, {10, 0}), MoveBy::create(0.5f, {0, 20})})->reverse());
    step(30);
    EXPECT_NEAR(e->getPositionX(), 0, 1e-4f);
    EXPECT_EQ(e->getPositionY(), -20);
    step(30);
    EXPECT_EQ(e->getPosition(), Vec2(-10, -20));
}

// One instant per place; names record when each fired.
TEST_F(Actions, InstantsInsideSequencesFireOnceAtTheirPlace) {
    Sprite* s = addSprite("a.png", {100, 100});
    std::vector<std::pair<std::string, std::uint64_t>> fired;
    // Records the frame number along with the name, so one comparison at the end covers order,
    // timing and the absence of repeats.
    auto mark = [&](const char* name) { return CallFunc::create([&fired, name] { fired.emplace_back(name, frame()); }); };
    s->runAction(Sequence::create({mark("start"), DelayTime::create(0.5f), mark("middle"), Place::create({7, 8}),
                                   Hide::create(), mark("hidden"), DelayTime::create(0.5f), Show::create(),
                                   mark("end")}));
    // One frame before the half second is over, the Place and Hide behind the delay must not have
    // taken effect.
    step(29);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->getPosition(), Vec2(100, 100));
    step();
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->getPosition(), Vec2(7, 8));
    // Runs to frame 90, well past the end on frame 60, so an instant that fired again would appear
    // as an extra entry in the list.
    step(60);
    EXPECT_TRUE(s->isVisible());
    using F = std::vector<std::pair<std::string, std::uint64_t>>;
    // The opening instant fires with the first step, on frame 1, not inside runAction. Everything
    // between the two delays shares frame 30.
    EXPECT_EQ(fired, (F{{"start", 1}, {"middle", 30}, {"hidden", 30}, {"end", 60}}));
}

// A looped body whose first step is instant: each round's instant fires on the frame its round
// begins, with whole-second spacing, whichever loop drives it.
TEST_F(Actions, LoopedInstantsKeepTheirSpacing) {
    struct Case {
        const char* name;
        std::function<Action*(ActionInterval*)> loop;
    };
    const Case cases[] = {
        {"Repeat", [](ActionInterval* body) { return Repeat::create(body, 10); }},
        {"RepeatForever", [](ActionInterval* body) { return RepeatForever::create(body); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        layer->addChild(n);
        // The second case begins after the 300 frames of the first, so frames are counted from
        // here.
        const std::uint64_t start = frame();
        std::vector<std::uint64_t> at, tailAt;
        n->runAction(c.loop(Sequence::create({CallFunc::create([&] { at.push_back(frame() - start); }),
                                              DelayTime::create(1),
                                              CallFunc::create([&] { tailAt.push_back(frame() - start); })})));
        // Five rounds of one second. The Repeat case has ten rounds and is therefore still running
        // at the end, like the endless one.
        step(300);
        EXPECT_EQ(tailAt, (std::vector<std::uint64_t>{60, 120, 180, 240, 300}));
        // On frame 300 the fifth round ends and a sixth may open on the same frame, so a sixth
        // entry is allowed and cut off before the comparison.
        ASSERT_GE(at.size(), 5u);
        at.resize(5);
        EXPECT_EQ(at, (std::vector<std::uint64_t>{1, 60, 120, 180, 240}))
            << "a new round's opening instant shares the frame of the previous round's end";
        // The callbacks hold references to the two lists of this pass, so the node must go before
        // the lists do.
        n->removeFromParent();
    }
}

// Long loops must not drift: the hop's apex and the landing stay on their frames for ten minutes.
TEST_F(Actions, LoopsDoNotDrift) {
    struct Case {
        const char* name;
        std::function<Action*(ActionInterval*)> loop;
    };
    const Case cases[] = {
        {"RepeatForever", [](ActionInterval* body) { return RepeatForever::create(body); }},
        {"Repeat, many rounds", [](ActionInterval* body) { return Repeat::create(body, 100000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* s = addSprite("a.png", {100, 100});
        // Rests 1 s, then three hops of 80 in 1 s: apexes at 1+1/6, 1+1/2 and 1+5/6 s of each round.
        s->runAction(c.loop(Sequence::create({DelayTime::create(1), JumpBy::create(1, {0, 0}, 80, 3)})));
        // Each round is 120 frames, checked at frames 30, 70, 90 and 120. Frame 70 is 1 + 1/6 s
        // and frame 90 is 1 + 1/2 s, where the sprite is at 100 + 80 = 180. The 300 rounds add up
        // to 36000 frames.
        for (int round = 0; round < 300; ++round) {
            step(30);
            // ASSERT leaves the test at the first round that is off; with EXPECT one drift would
            // be reported again for hundreds of rounds.
            ASSERT_EQ(s->getPosition(), Vec2(100, 100)) << "resting, round " << round;
            step(40);
            ASSERT_NEAR(s->getPositionY(), 180, 0.01f) << "first apex, round " << round;
            step(20);
            ASSERT_NEAR(s->getPositionY(), 180, 0.01f) << "second apex, round " << round;
            step(30);
            ASSERT_EQ(s->getPosition(), Vec2(100, 100)) << "landed, round " << round;
        }
        EXPECT_EQ(s->getNumberOfRunningActions(), 1);
        s->removeFromParent();
    }
}

TEST_F(Actions, RunningCountStopAndTags) {
    // Two logs keep the counts apart: one belongs to the action that ends by itself, the other is
    // shared by the two that are stopped from outside.
    auto probe = std::make_shared<ProbeLog>();
    auto first = std::make_shared<ProbeLog>();
    Sprite* s = addSprite("a.png", {0, 0});
    RefPtr<Action> one(s->runAction(ProbeAction::create(1, first)));  // kept: used after it ends
    Action* two = s->runAction(ProbeAction::create(2, probe));
    Action* long_ = s->runAction(Sequence::create({DelayTime::create(0.1f), ProbeAction::create(5, probe)}));
    two->setTag(2);
    long_->setTag(3);
    // A sequence counts as one running action, whatever it has inside.
    EXPECT_EQ(s->getNumberOfRunningActions(), 3);
    EXPECT_EQ(s->getActionByTag(2), two);
    EXPECT_EQ(s->getActionByTag(9), nullptr);

    stepTo(60);
    EXPECT_EQ(s->getNumberOfRunningActions(), 2) << "the 1 s probe ended on frame 60";
    EXPECT_EQ(first->stops, 1);
    // One update per frame, the last one with exactly 1, and a single stop at the natural end.
    EXPECT_EQ(first->updates, 60);
    EXPECT_EQ(first->lastT, 1.0f);
    EXPECT_EQ(probe->stops, 0);

    s->stopActionByTag(2);
    EXPECT_EQ(s->getNumberOfRunningActions(), 1);
    EXPECT_EQ(probe->stops, 1);
    EXPECT_EQ(s->getActionByTag(2), nullptr);
    // The action ended on frame 60, so the stop count must stay at 1. The call needs a live
    // object, which the reference taken above provides.
    s->stopAction(one.get());  // already over: nothing happens
    EXPECT_EQ(first->stops, 1);

    // An action object runs on one node at a time: running it elsewhere ends it on the first
    // (stop() included, so the step it was in is told) and starts it afresh on the second.
    ASSERT_EQ(probe->starts, 2);
    Sprite* other = addSprite("a.png", {0, 0});
    other->runAction(long_);
    EXPECT_EQ(s->getNumberOfRunningActions(), 0);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1);
    EXPECT_EQ(long_->getTarget(), other);
    EXPECT_EQ(probe->stops, 2) << "moved without stopping the step it was in";
    // The moved sequence has to wait through its 0.1 s delay, 6 frames, once more before its probe
    // starts a third time; ten frames are enough for that.
    step(10);
    EXPECT_EQ(probe->starts, 3);
    other->stopAllActions();
    EXPECT_EQ(other->getNumberOfRunningActions(), 0);
    EXPECT_EQ(probe->stops, 3) << "stopping a sequence stops the step it is in";
}

TEST_F(Actions, PauseWhileTheNodeIsOutOfTheScene) {
    // The reference keeps the sprite alive while it has no parent.
    RefPtr<Sprite> s(addSprite("a.png", {0, 0}));
    s->runAction(MoveBy::create(1, {60, 0}));
    step(30);
    // Passing false keeps the running action on the sprite instead of ending it with the removal.
    s->removeFromParentAndCleanup(false);
    // These frames must not count. The move stands at 30 of 60 units and needs exactly 30 more
    // frames once the sprite is back.
    step(100);
    EXPECT_NEAR(s->getPositionX(), 30, 1e-3f);
    layer->addChild(s.get());
    step(29);
    EXPECT_NE(s->getPositionX(), 60);
    step();
    EXPECT_EQ(s->getPositionX(), 60);
}

TEST_F(Actions, AnimateShowsEachFrameForItsDelay) {
    // With restore off the last picture stays when the animation ends, and with it on the sprite
    // returns to the one it had before.
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore);
        Sprite* s = addSprite("a.png", {0, 0});
        Animation anim = Animation::fromFrames({"b.png", "c.png"}, 0.25f);
        anim.restoreOriginalFrame = restore;
        s->runAction(Animate::create(anim));
        // Each picture lasts 0.25 s, which is 15 frames. The first shows from frame 1 to 14, the
        // second from frame 15, and the animation is over on frame 30.
        step();
        EXPECT_EQ(s->displayedFile(), "b.png");
        // The content size has to follow the picture shown, so the two images have different
        // sizes.
        EXPECT_EQ(s->getContentSize(), Size(40, 40));
        step(13);
        EXPECT_EQ(s->displayedFile(), "b.png");
        step();
        EXPECT_EQ(s->displayedFile(), "c.png");
        EXPECT_EQ(s->getContentSize(), Size(10, 20));
        step(15);
        EXPECT_EQ(s->getNumberOfRunningActions(), 0);
        EXPECT_EQ(s->displayedFile(), restore ? "a.png" : "c.png");
        s->removeFromParent();
    }
}

// A callback inside a running composite ends its own node or its own actions; nothing after it in
// the composite may run, every stopped action gets stop() once, and nothing is touched after free
// (the asan build checks that part).
TEST_F(Actions, CallbackThatEndsItsOwnNodeOrActionsIsSafe) {
    // What must be left when the callback has done its work: no node, a node without actions, or a
    // node with just the action that the callback started.
    enum class Then { Removed, Kept, KeptWithNewAction };
    struct Case {
        const char* name;
        // Each case builds its own composite around two callbacks: the first ends the node or its
        // actions, and the second stands after it and must never run.
        std::function<Action*(std::function<void()> end, std::function<void()> after)> make;
        std::function<void(Node*)> end;
        Then then;
    };
    auto removeSelf = [](Node* n) { n->removeFromParent(); };
    auto stopAll = [](Node* n) { n->stopAllActions(); };
    // Starting an action from inside the callback checks that the stop still in progress does not
    // take the new action with it.
    auto restart = [](Node* n) {
        n->stopAllActions();
        n->runAction(MoveBy::create(0.5f, {10, 0}));
    };
    auto inSequence = [](std::function<void()> end, std::function<void()> after) -> Sequence* {
        return Sequence::create({DelayTime::create(0.1f), CallFunc::create(end), CallFunc::create(after),
                                 MoveBy::create(1, {5, 5})});
    };
    const Case cases[] = {
        {"sequence removes its node", inSequence, removeSelf, Then::Removed},
        {"sequence stops all actions", inSequence, stopAll, Then::Kept},
        {"sequence stops all and runs a new one", inSequence, restart, Then::KeptWithNewAction},
        {"RemoveSelf in a sequence",
         [](std::function<void()> end, std::function<void()> after) -> Action* {
             // The first callback does nothing here; RemoveSelf removes the node, and the callback
             // behind it must still be skipped.
             return Sequence::create(
                 {DelayTime::create(0.1f), CallFunc::create(end), RemoveSelf::create(), CallFunc::create(after)});
         },
         [](Node*) {}, Then::Removed},
        {"forever removes its node",
         [](std::function<void()> end, std::function<void()> after) -> Action* {
             // A round lasts 6 frames, so a loop that carried on after the removal would call the
             // first callback again within the 20 frames stepped below.
             return RepeatForever::create(
                 Sequence::create({DelayTime::create(0.1f), CallFunc::create(end), CallFunc::create(after)}));
         },
         removeSelf, Then::Removed},
        {"repeat stops all actions",
         [](std::function<void()> end, std::function<void()> after) -> Action* {
             return Repeat::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create(end), CallFunc::create(after)}), 5);
         },
         stopAll, Then::Kept},
        {"spawn branch removes its node",
         [inSequence](std::function<void()> end, std::function<void()> after) -> Action* {
             return Spawn::create({MoveBy::create(1, {1, 1}), inSequence(end, after)});
         },
         removeSelf, Then::Removed},
        {"eased sequence stops all actions",
         [inSequence](std::function<void()> end, std::function<void()> after) -> Action* {
             return EaseBackOut::create(inSequence(end, after));
         },
         stopAll, Then::Kept},
        {"nested sequence removes its node",
         [inSequence](std::function<void()> end, std::function<void()> after) -> Action* {
             // The stop has to reach through both levels: neither the callback inside the inner
             // sequence nor the one behind it in the outer may run.
             return Sequence::create({inSequence(end, after), CallFunc::create(after)});
         },
         removeSelf, Then::Removed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = std::make_shared<ProbeLog>();
        bool freed = false;
        int ends = 0, afters = 0;
        Node* n = Sentinel::create(&freed);
        layer->addChild(n);
        // A second action on the same node, long enough not to end by itself, shows that the other
        // actions are stopped as well, and exactly once.
        n->runAction(ProbeAction::create(10, probe));
        n->runAction(c.make(
            [&, n] {
                ++ends;
                c.end(n);
                // Even after its removal the node must stay alive until the callback returns. In
                // the restart case this shift also has to survive the action started just before
                // it.
                n->setPosition(n->getPosition() + Vec2(0.5f, 0));  // still a live node
            },
            [&] { ++afters; }));
        // The plain sequences fire after 0.1 s, which is 6 frames, so there is time left for a
        // step that wrongly goes on to show itself.
        step(20);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(afters, 0);
        EXPECT_EQ(probe->stops, 1);
        switch (c.then) {
        // The pointer dangles once the node is freed, so this case looks at the flag alone.
        case Then::Removed: EXPECT_TRUE(freed); break;
        case Then::Kept:
            EXPECT_FALSE(freed);
            EXPECT_EQ(n->getNumberOfRunningActions(), 0);
            break;
        case Then::KeptWithNewAction:
            EXPECT_FALSE(freed);
            EXPECT_EQ(n->getNumberOfRunningActions(), 1);
            step(30);
            // The shift of 0.5 plus the new move of 10. Any part of the stopped move by 5, 5 would
            // change the sum.
            EXPECT_EQ(n->getPositionX(), 10.5f);
            break;
        }
        // The node and its callbacks refer to variables of this pass, so a node that was kept has
        // to go before the next case begins.
        if (!freed) n->removeFromParent();
        step();
    }
}

} // namespace
