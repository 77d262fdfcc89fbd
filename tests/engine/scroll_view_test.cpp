// Scroll views: offsets and their range, drags that take the touch from the buttons under them,
// pulls past an end, flicks, timed scrolls, clipping of touches and drawing.
#include "test_support.h"

#include "engine/draw.h"
#include "engine/event.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"

#include <string>
#include <vector>

namespace {

using namespace zel;
using zeltest::EngineTest;
using ui::ScrollView;
using ui::TouchEventType;

// A horizontal strip at (100, 200), 300 × 100, with content 900 wide; a.png buttons (100 × 50)
// along it. A listener on the layer below records the presses that get through.
class ScrollViews : public EngineTest {
protected:
    // The view is a child of `layer`, whose own listener only counts, so `below` rises just when
    // neither a button nor the view has kept the press. Content 900 wide in a window of 300 gives
    // horizontal offsets from -600 (right end) to 0 (left end), the figures used throughout the
    // tests.
    void SetUp() override {
        EngineTest::SetUp();
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](Touch*, Event*) {
            ++below;
            return true;
        };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
        view = ScrollView::create();
        view->setPosition(100, 200);
        view->setContentSize(Size(300, 100));
        view->setInnerContainerSize(Size(900, 100));
        view->setBounceEnabled(true);
        layer->addChild(view);
    }

    // A button at (x, 50) in content space; its touch events are recorded under `name`.
    ui::Button* addButton(const std::string& name, float x) {
        // `x` is the button's centre: with a.png 100 wide, x = 150 covers 100..200 in content
        // space, which is 200..300 on screen while the offset is 0.
        auto* b = ui::Button::create("a.png");
        b->setPosition(x, 50);
        b->addTouchEventListener([this, name](Ref*, TouchEventType type) {
            if (type == TouchEventType::ENDED) events.push_back(name + " clicked");
            if (type == TouchEventType::CANCELED) events.push_back(name + " cancelled");
        });
        view->addChild(b);
        return b;
    }

    // Press, one move a frame along the segment, release at its end.
    static void drag(Vec2 from, Vec2 to, int frames, int id = 1) {
        press(from.x, from.y, id);
        for (int i = 1; i <= frames; ++i) {
            // The fraction reaches 1 on the last pass, so the release comes where the last move
            // ended and adds no travel of its own. With `frames` at 0 there would be no move at
            // all, only a press and a distant release.
            const float f = static_cast<float>(i) / static_cast<float>(frames);
            move(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, id);
        }
        release(to.x, to.y, id);
    }
    float offsetX() const { return view->getInnerContainerPosition().x; }
    float offsetY() const { return view->getInnerContainerPosition().y; }

    ScrollView* view = nullptr;
    // Runs on through a whole test and is not cleared between gestures, so later checks expect the
    // running total.
    int below = 0;
    std::vector<std::string> events;
};

// ---- Sizes and offsets ------------------------------------------------------------------------

TEST_F(ScrollViews, InnerSizeIsNeverBelowTheViewAndKeepsTheTopLeftCornerInPlace) {
    EXPECT_EQ(view->getInnerContainerSize(), Size(900, 100));
    // Smaller than the view on both axes, so both width and height have to be raised.
    view->setInnerContainerSize(Size(100, 40));
    EXPECT_EQ(view->getInnerContainerSize(), Size(300, 100)) << "stretched to the view";
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));

    auto* list = ScrollView::create();
    list->setDirection(ScrollView::Direction::VERTICAL);
    list->setContentSize(Size(100, 300));
    list->setInnerContainerSize(Size(100, 1000));
    // Offsets place the content's lower left corner in the view, so showing the top means view
    // height less content height: 300 - 1000 = -700. Growing the content to 1200 gives 300 - 1200
    // = -900, and a view 500 tall gives 500 - 1200 = -700 again.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -700)) << "a new list shows its top";
    list->setInnerContainerSize(Size(100, 1200));
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -900)) << "the top stays shown as the list grows";
    list->setContentSize(Size(100, 500));
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -700)) << "a taller view keeps the top too";
    EXPECT_FLOAT_EQ(list->minOffsetY(), -700);
}

TEST_F(ScrollViews, ChildrenGoIntoTheInnerContainer) {
    ui::Button* b = addButton("b", 50);
    b->setTag(7);
    EXPECT_EQ(b->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildByTag(7), b);
    view->setInnerContainerPosition({-120, 0});
    // View origin, plus offset, plus the button's centre, less half its size: x is 100 - 120 + 50
    // - 50 = -20 and y is 200 + 50 - 25 = 225.
    EXPECT_EQ(b->getWorldBoundingBox().origin, Vec2(100 - 120 + 50 - 50, 200 + 50 - 25));
    // The button's parent is the inner container, so both the removal and the lookup by tag have
    // to be passed on from the view.
    view->removeChild(b);
    EXPECT_EQ(view->getChildByTag(7), nullptr);
}

// ---- Drags and taps ---------------------------------------------------------------------------

TEST_F(ScrollViews, TapClicksTheButtonAndADragScrollsWithoutClickingIt) {
    ui::Button* b = addButton("b", 150);  // on screen 200..300 × 225..275
    press(250, 250);
    EXPECT_TRUE(b->isHighlighted());
    release(250, 250);
    EXPECT_EQ(events, (std::vector<std::string>{"b clicked"}));

    events.clear();
    press(250, 250, 2);
    move(240, 250, 2);  // 10 units: past the threshold
    EXPECT_TRUE(view->isDragging());
    EXPECT_EQ(events, (std::vector<std::string>{"b cancelled"})) << "the button lets go as the drag starts";
    EXPECT_FALSE(b->isHighlighted());
    move(150, 250, 2);
    // The finger is now 100 units left of the press at 250. The offset is the full -100, so the
    // distance spent on crossing the threshold is not lost.
    EXPECT_FLOAT_EQ(offsetX(), -100) << "the content follows the finger from the press";
    release(150, 250, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"b cancelled"})) << "no click after the drag";
    EXPECT_EQ(below, 0);
}

TEST_F(ScrollViews, SmallWobblesAndMovesAcrossTheAxisStillClick) {
    addButton("b", 150);
    struct Case {
        const char* name;
        Vec2 to;
    };
    // A move of exactly the threshold is still a tap; only more than that starts a drag. The
    // second case moves 20 units, well past the threshold, but along y, where this strip does not
    // scroll. Both end points stay on the button (200..300 × 225..275), which the click needs.
    const Case cases[] = {
        {"within the threshold", {250 - ScrollView::kDragThreshold, 250}},
        {"across a horizontal strip", {250, 270}},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        press(250, 250, id);
        move(c.to.x, c.to.y, id);
        EXPECT_FALSE(view->isDragging());
        release(c.to.x, c.to.y, id);
        ++id;
        EXPECT_EQ(events, (std::vector<std::string>{"b clicked"}));
        EXPECT_FLOAT_EQ(offsetX(), 0);
    }
}

TEST_F(ScrollViews, PressesOnTheViewThatNoContentTakesAreSwallowed) {
    addButton("b", 150);
    press(120, 220);  // on the view, beside the button
    release(120, 220);
    EXPECT_EQ(below, 0);
    press(50, 220, 2);  // beside the view
    release(50, 220, 2);
    EXPECT_EQ(below, 1);

    view->setTouchEnabled(false);
    // The press at 350 lies right of the button, so no content takes it. With touch on, the 150
    // units of travel would have scrolled the strip.
    drag({350, 250}, {200, 250}, 10, 3);
    EXPECT_FLOAT_EQ(offsetX(), 0) << "a view with touch off does not scroll";
    EXPECT_EQ(below, 2) << "nor does it keep the press from what lies below";
}

TEST_F(ScrollViews, ContentScrolledOutOfTheWindowTakesNoTouch) {
    addButton("in", 150);
    addButton("out", 450);  // to the right of the window: on screen 500..600
    press(550, 250);
    release(550, 250);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(below, 1) << "the press goes to what is drawn there";
    EXPECT_TRUE(view->getInnerContainer()->isVisible()) << "the content shows again at once";

    // An offset of -300 brings "out" from 500..600 to 200..300 on screen and carries "in" off to
    // the left, so the same spot now belongs to the other button.
    view->setInnerContainerPosition({-300, 0});  // now it is inside
    press(250, 250, 2);
    release(250, 250, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"out clicked"}));
}

TEST_F(ScrollViews, PullPastAnEndFollowsAtHalfSpeedAndSpringsBack) {
    // With inertia off, the release speed adds no glide, and what moves the content afterwards is
    // the spring alone.
    view->setInertiaScrollEnabled(false);
    press(150, 250);
    move(250, 250);
    EXPECT_FLOAT_EQ(offsetX(), 50) << "100 units of finger past the left end show as 50";
    release(250, 250);
    EXPECT_TRUE(view->isScrolling());
    // At 60 frames a second 0.3 s is 18 frames: after 17 the content must still be short of the
    // end, and the next one must land on it.
    step(17);
    EXPECT_GT(offsetX(), 0);
    step(1);
    EXPECT_FLOAT_EQ(offsetX(), 0) << "back at the end 0.3 s after the release";
    EXPECT_FALSE(view->isScrolling());

    view->setBounceEnabled(false);
    press(150, 250, 2);
    move(250, 250, 2);
    EXPECT_FLOAT_EQ(offsetX(), 0) << "without bounce the end holds";
    // The finger is 1050 units left of its press, far more than the 600 there are to scroll, so
    // the offset is held at 300 - 900 = -600.
    move(-900, 250, 2);
    EXPECT_FLOAT_EQ(offsetX(), -600) << "and so does the other end";
    release(-900, 250, 2);
}

TEST_F(ScrollViews, FlickGlidesOnAndSettlesWithinRange) {
    // 120 units in 6 frames: 1200 units a second.
    drag({350, 250}, {230, 250}, 6);
    const float atRelease = offsetX();
    EXPECT_FLOAT_EQ(atRelease, -120);
    step(10);
    EXPECT_LT(offsetX(), atRelease - 100) << "still moving after the finger lifted";
    step(240);
    EXPECT_FALSE(view->isScrolling());
    EXPECT_GE(offsetX(), view->minOffsetX());
    EXPECT_LE(offsetX(), 0);

    // A finger that rests before lifting does not fling.
    view->setInnerContainerPosition({0, 0});
    press(350, 250, 2);
    move(300, 250, 2);
    // Twelve frames, 0.2 s, without a move: the speed of the earlier 50 unit move must have lapsed
    // by the release.
    step(12);
    release(300, 250, 2);
    step(5);
    EXPECT_FLOAT_EQ(offsetX(), -50);

    // A hard flick towards the far end stops there and springs back into range.
    view->setInnerContainerPosition({-500, 0});
    // 280 units in 4 frames, starting only 100 short of the far end, so the drag itself already
    // passes the end before the finger lifts.
    drag({390, 250}, {110, 250}, 4, 3);
    step(300);
    EXPECT_FLOAT_EQ(offsetX(), view->minOffsetX());
}

// ---- Timed scrolls ----------------------------------------------------------------------------

TEST_F(ScrollViews, TimedScrollsReachTheirEndExactlyOnTime) {
    view->scrollToRight(1.0f, false);
    step(30);
    EXPECT_NEAR(offsetX(), -300, 1e-3) << "an even pace: halfway at half time";
    // An even pace covers 10 units a frame, so frame 59 is still about 10 short and only frame 60
    // may reach -600.
    step(29);
    EXPECT_NE(offsetX(), -600);
    step(1);
    EXPECT_FLOAT_EQ(offsetX(), -600);
    EXPECT_FALSE(view->isScrolling());

    view->scrollToLeft(1.0f, true);
    step(30);
    // At an even pace it would be at -300 by now; being past -150 means over three quarters of the
    // way is done in half the time.
    EXPECT_GT(offsetX(), -300 + 150) << "with attenuation it starts fast and slows into place";
    step(30);
    EXPECT_FLOAT_EQ(offsetX(), 0);

    view->jumpToRight();
    EXPECT_FLOAT_EQ(offsetX(), -600);

    auto* list = ScrollView::create();
    list->setDirection(ScrollView::Direction::VERTICAL);
    list->setContentSize(Size(100, 300));
    list->setInnerContainerSize(Size(100, 1000));
    layer->addChild(list);
    // On the vertical axis the bottom is offset 0 and the top is the minimum, -700. The new list
    // starts at its top, so this scroll crosses the whole range.
    list->scrollToBottom(3.0f, true);
    step(180);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 0);
    list->scrollToTop(0.5f, false);
    step(30);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -700);
}

TEST_F(ScrollViews, TouchStopsATimedScrollWhereItIs) {
    addButton("b", 150);
    view->scrollToRight(1.0f, false);
    step(10);
    // After 10 frames the content has moved about 100 units left, which puts the button under the
    // finger at 120. The scroll has to stop even though the press lands on a button and not on
    // bare view.
    press(120, 250);
    const float held = offsetX();
    step(20);
    EXPECT_FLOAT_EQ(offsetX(), held);
    release(120, 250);
}

TEST_F(ScrollViews, ViewRemovedWhileDraggingIsSafe) {
    ui::Button* b = addButton("b", 150);
    b->addTouchEventListener([this](Ref*, TouchEventType type) {
        // The cancel arrives from inside the view's own handling of the move that starts the drag,
        // so the view leaves the tree in the middle of that call. The test holds no reference of
        // its own, so nothing after this may use `view`.
        if (type == TouchEventType::CANCELED) view->removeFromParent();
    });
    press(250, 250);
    move(200, 250);
    // This move and the release belong to a touch whose view has already gone.
    move(150, 250);
    release(150, 250);
    step(3);
    EXPECT_EQ(below, 0);
}

// ---- Drawing ----------------------------------------------------------------------------------

// Records the clip steps and what is drawn between them.
class Recorder : public DrawContext {
public:
    void drawImage(const DrawState&, const ImageCommand& cmd) override { log.push_back("image " + cmd.texture->file); }
    void drawTriangles(const DrawState& state, const TrianglesCommand& cmd) override {
        // Vertices 0 and 2 are taken as opposite corners, which holds for a rectangle listed
        // corner by corner. The casts below cut off fractions, so logged positions can be up to
        // one unit off.
        const Vec2 a = state.transform.apply(cmd.vertices[0].position);
        const Vec2 c = state.transform.apply(cmd.vertices[2].position);
        log.push_back("rect " + std::to_string(static_cast<int>(a.x)) + "," + std::to_string(static_cast<int>(a.y)) +
                      " " + std::to_string(static_cast<int>(c.x)) + "," + std::to_string(static_cast<int>(c.y)) +
                      " alpha " + std::to_string(cmd.vertices[0].color.a));
    }
    void drawText(const DrawState&, const TextCommand&) override {}
    void beginStencil(float) override { log.push_back("stencil"); }
    void beginClipped(bool inverted) override { log.push_back(inverted ? "clipped inverted" : "clipped"); }
    void endClip() override { log.push_back("end"); }
    std::vector<std::string> log;
};

TEST_F(ScrollViews, ContentIsDrawnClippedToTheWindowAndTheBarShowsOnlyWhileScrolling) {
    addButton("b", 150);
    view->setScrollBarOpacity(0);
    Recorder r;
    drawNode(*view, r, {});
    // The window's rectangle goes into the stencil first, and the content is drawn only after
    // clipping to it begins.
    EXPECT_EQ(r.log, (std::vector<std::string>{"stencil", "rect 100,200 400,300 alpha 255", "clipped", "image a.png", "end"}));

    view->setScrollBarOpacity(120);
    r.log.clear();
    drawNode(*view, r, {});
    EXPECT_EQ(r.log.size(), 5u) << "no bar while nothing moves";

    view->scrollToRight(0.2f, false);
    // Twelve frames are the whole 0.2 s, so the content has just arrived and the bar is in the
    // time it lingers.
    step(12);
    EXPECT_TRUE(view->isScrollBarShown());
    r.log.clear();
    drawNode(*view, r, {});
    ASSERT_EQ(r.log.size(), 6u);
    // At the right end the bar (a third of the room, which is the view less its margins) is
    // at the right.
    EXPECT_EQ(r.log[4], "rect 298,205 395,209 alpha 120");

    view->setScrollBarOpacity(0);
    EXPECT_FALSE(view->isScrollBarShown());
    // The opacity is restored so that the last check depends on the elapsed time and not on a
    // transparent bar; 31 frames is just over half a second.
    view->setScrollBarOpacity(120);
    step(31);
    EXPECT_FALSE(view->isScrollBarShown()) << "gone half a second after the content stopped";
}

} // namespace
