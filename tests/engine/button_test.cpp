/*
 * Taps and drags menu items and widget buttons through simulated touches, then checks three
 * things: the picture shown, the callbacks run and the touches that fall through to the layer. The
 * base fixture counts the fall-through in `below` and keeps the latest holder in `menu`. The
 * widget fixture adds one string list that mixes touch phases and clicks, so their order can be
 * compared as a whole. Further touches within a test pass a new number as the last argument.
 */
#include "test_support.h"

#include "engine/event.h"
#include "engine/ui/button.h"

#include <string>
#include <vector>

namespace {

using namespace zel;
using zeltest::EngineTest;

// Touches go through the director (view pixels, top left origin) as they would on a device; a
// listener on the layer below every button records what gets through.
class Buttons : public EngineTest {
protected:
    // Runs the base set-up before anything else, because the listener needs both `layer` and the
    // director's dispatcher.
    void SetUp() override {
        EngineTest::SetUp();
        auto* l = EventListenerTouchOneByOne::create();
        // Only the beginning of a touch is counted, so one full tap that gets through adds exactly
        // 1.
        l->onTouchBegan = [this](Touch*, Event*) {
            ++below;
            return true;
        };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
    }


    // A holder at (200, 300) with one a.png item (100×50, pressed picture b.png) centred on it.
    MenuItemImage* addItem(int* calls, Node* parent = nullptr, int z = 0) {
        // The callback keeps the raw `calls` pointer, so the counter has to outlive the last touch
        // the item can receive.
        auto* item = MenuItemImage::create("a.png", "b.png", [calls](Ref*) { ++*calls; });
        // Each call overwrites `menu`; a test with two holders must save the first pointer before
        // adding the second.
        menu = Menu::create(item);
        // Under a parent at the origin the item covers x 150–250 and y 275–325, which is what the
        // touch points in the tests are chosen against.
        menu->setPosition(200, 300);
        (parent ? parent : layer)->addChild(menu, z);
        return item;
    }

    int below = 0;
    Menu* menu = nullptr;
};

// ---- Holders and image items ------------------------------------------------------------------

TEST_F(Buttons, ItemShowsThePressedImageAndCallsBackOnReleaseInside) {
    int calls = 0;
    MenuItemImage* item = addItem(&calls);
    EXPECT_EQ(item->displayedFile(), "a.png");

    press(210, 300);
    EXPECT_EQ(item->displayedFile(), "b.png");
    EXPECT_EQ(item->getContentSize(), Size(100, 50)) << "the pressed picture keeps the item's size";
    EXPECT_EQ(calls, 0) << "the callback waits for the release";
    // A different point from the press, but still within 150–250 × 275–325, so it counts as
    // released inside.
    release(240, 320);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(item->displayedFile(), "a.png");
    EXPECT_EQ(below, 0) << "the holder swallows the touches it claims";
}

TEST_F(Buttons, PressedItemFollowsTheFinger) {
    int calls = 0;
    MenuItemImage* item = addItem(&calls);

    press(200, 300);
    // Leaving the item's area brings the normal picture back while the finger is still down.
    move(400, 400);
    EXPECT_EQ(item->displayedFile(), "a.png");
    release(400, 400);
    EXPECT_EQ(calls, 0) << "released away from the item";

    press(200, 300, 2);
    move(400, 400, 2);
    // (230, 290) is inside again, so the pressed picture returns under the same touch.
    move(230, 290, 2);
    EXPECT_EQ(item->displayedFile(), "b.png");
    release(230, 290, 2);
    EXPECT_EQ(calls, 1) << "slid back onto the item before lifting";
    EXPECT_EQ(below, 0);
}

TEST_F(Buttons, TouchesThatMissAnItemReachTheNodesBelow) {
    struct Case {
        const char* name;
        // Puts the holder, item or parent into the state under test. `at` defaults to the item's
        // centre, so there the arrangement alone decides the outcome; the first case instead moves
        // the touch to x 300, beyond the item's right edge at 250.
        std::function<void(Menu*, MenuItemImage*, Node* parent)> arrange;
        Vec2 at{200, 300};
    };
    const Case cases[] = {
        {"beside the item", [](Menu*, MenuItemImage*, Node*) {}, {300, 300}},
        {"holder disabled", [](Menu* m, MenuItemImage*, Node*) { m->setEnabled(false); }},
        {"item disabled", [](Menu*, MenuItemImage* i, Node*) { i->setEnabled(false); }},
        {"holder hidden", [](Menu* m, MenuItemImage*, Node*) { m->setVisible(false); }},
        {"parent hidden", [](Menu*, MenuItemImage*, Node* p) { p->setVisible(false); }},
        {"parent scaled to nothing", [](Menu*, MenuItemImage*, Node* p) { p->setScale(0); }},
        {"holder parked far away", [](Menu* m, MenuItemImage*, Node*) { m->setPosition(100000000, 100000000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A parent per round keeps the cases apart: removing it at the end takes the holder and
        // item along.
        Node* parent = Layer::create();
        layer->addChild(parent);
        int calls = 0;
        MenuItemImage* item = addItem(&calls, parent);
        c.arrange(menu, item, parent);
        // `below` lives in the fixture, so it is cleared to make the 1 expected below belong to
        // this round only.
        below = 0;
        tap(c.at.x, c.at.y);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(below, 1);
        parent->removeFromParent();
    }
}

TEST_F(Buttons, HolderSwitchedOffDuringAPressActivatesNothing) {
    int calls = 0;
    MenuItemImage* item = addItem(&calls);
    press(200, 300);
    // Disabling the holder mid-press resets the picture at once, without waiting for the finger to
    // lift.
    menu->setEnabled(false);
    EXPECT_EQ(item->displayedFile(), "a.png");
    release(200, 300);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(below, 0) << "the press stays claimed";

    menu->setEnabled(true);
    EXPECT_TRUE(menu->isEnabled());
    // The interrupted press must leave nothing behind that blocks a new touch.
    tap(200, 300, 2);
    EXPECT_EQ(calls, 1);
}

TEST_F(Buttons, UpperHolderTakesTheTapUntilItIsDisabled) {
    int lowerCalls = 0, upperCalls = 0;
    addItem(&lowerCalls, nullptr, 99);
    // Saved here because the next addItem() call replaces `menu`.
    Menu* lower = menu;
    addItem(&upperCalls, nullptr, 100);
    Menu* upper = menu;
    tap(200, 300);
    EXPECT_EQ(upperCalls, 1);
    EXPECT_EQ(lowerCalls, 0);
    // With the upper holder off the same spot reaches the lower one, and with both off it reaches
    // the layer. `below` ends at 1 because the first two taps were claimed.
    upper->setEnabled(false);
    tap(200, 300, 2);
    EXPECT_EQ(upperCalls, 1);
    EXPECT_EQ(lowerCalls, 1);
    lower->setEnabled(false);
    tap(200, 300, 3);
    EXPECT_EQ(below, 1);
}

TEST_F(Buttons, ItemsOfOneHolderAreHitAtTheirOwnPlaces) {
    std::vector<int> hits;
    auto* left = MenuItemImage::create("b.png", "b.png", [&](Ref*) { hits.push_back(1); });
    auto* right = MenuItemImage::create("b.png", "b.png", [&](Ref*) { hits.push_back(2); });
    // Item positions are relative to the holder: with it at (384, 512) the centres land at (329,
    // 462) and (444, 462).
    left->setPosition(-55, -50);
    right->setPosition(60, -50);
    Menu* holder = Menu::create({left, right});
    holder->setPosition(384, 512);
    layer->addChild(holder);
    tap(384 + 60, 462);
    tap(384 - 55, 462, 2);
    tap(384, 462, 3);  // between them
    // The numbers follow the order of the taps, right before left, not the order in which the
    // items were created.
    EXPECT_EQ(hits, (std::vector<int>{2, 1}));
    EXPECT_EQ(below, 1);
}

TEST_F(Buttons, SwappedNormalImageChangesPictureAndSize) {
    int calls = 0;
    MenuItemImage* item = addItem(&calls);
    item->setNormalImage("c.png");
    EXPECT_EQ(item->displayedFile(), "c.png");
    EXPECT_EQ(item->getContentSize(), Size(10, 20));
    // With the 10×20 picture the item spans only x 195–205, so x 220, inside the old 100 wide
    // area, now misses.
    tap(200 + 20, 300);
    EXPECT_EQ(calls, 0) << "the old, wider area no longer takes touches";
    // a.png is 100×50, yet the size stays 10×20 while it is shown: the normal picture alone sets
    // the item's size.
    item->setSelectedImage("a.png");
    press(200, 300);
    EXPECT_EQ(item->displayedFile(), "a.png");
    EXPECT_EQ(item->getContentSize(), Size(10, 20));
    release(200, 300);
    EXPECT_EQ(calls, 1);
}

TEST_F(Buttons, ItemWithoutCallbackStillTakesItsTouches) {
    auto* shade = MenuItemImage::create("a.png", "a.png");
    Menu* holder = Menu::create(shade);
    holder->setPosition(200, 300);
    layer->addChild(holder);
    // An item with nothing to call still claims the touch, so it can shield what lies under it.
    tap(200, 300);
    EXPECT_EQ(below, 0);
}

TEST_F(Buttons, CallbackMayRemoveItsOwnHolder) {
    bool ran = false;
    auto* item = MenuItemImage::create("a.png", "b.png", [&](Ref* sender) {
        // `menu` is read when the callback runs, not when it is created, so assigning it further
        // down is early enough.
        menu->removeFromParent();
        // Still whole until the frame ends.
        static_cast<MenuItemImage*>(sender)->setOpacity(10);
        ran = true;
    });
    menu = Menu::create(item);
    menu->setPosition(200, 300);
    layer->addChild(menu);
    tap(200, 300);
    EXPECT_TRUE(ran);
    // Runs frames beyond the one in which the holder was removed, so a late use of the freed nodes
    // would show up here.
    step(2);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
}

TEST_F(Buttons, ReleaseLostWhileInputWasOffDoesNotLockTheHolder) {
    int calls = 0;
    addItem(&calls);
    press(200, 300);
    // The release of the first touch falls while dispatch is off, so the holder never hears that
    // touch end. It must still accept the second touch instead of waiting for the first.
    director()->getEventDispatcher()->setEnabled(false);
    release(200, 300);
    director()->getEventDispatcher()->setEnabled(true);
    tap(200, 300, 2);
    EXPECT_EQ(calls, 1);
}

// ---- Widget buttons ---------------------------------------------------------------------------

class WidgetButtons : public Buttons {
protected:
    ui::Button* addButton(const std::string& pressed = "b.png", Node* parent = nullptr) {
        auto* b = ui::Button::create("a.png", pressed);
        b->setPosition(200, 300);
        b->setTag(501);
        b->addTouchEventListener([this](Ref* sender, ui::TouchEventType type) {
            // Indexed by the numeric value of the event type, so the names must stay in the order
            // of that enum.
            static const char* names[] = {"began", "moved", "ended", "canceled"};
            events.push_back(std::to_string(static_cast<Node*>(sender)->getTag()) + ":" + names[static_cast<int>(type)]);
        });
        // Writes to the same list as the touch listener, which is how the tests see that the click
        // comes after "ended".
        b->addClickEventListener([this](Ref*) { events.push_back("click"); });
        (parent ? parent : layer)->addChild(b);
        return b;
    }
    // Entries look like "501:began", where 501 is the sender's tag, or plain "click".
    std::vector<std::string> events;
};

TEST_F(WidgetButtons, EndedOnlyForAReleaseOnTheButton) {
    ui::Button* b = addButton();
    press(200, 300);
    EXPECT_EQ(b->displayedFile(), "b.png");
    EXPECT_TRUE(b->isHighlighted());
    move(210, 300);
    release(210, 300);
    EXPECT_EQ(b->displayedFile(), "a.png");

    press(200, 300, 2);
    move(500, 500, 2);
    EXPECT_EQ(b->displayedFile(), "a.png") << "the pressed picture follows the finger";
    release(500, 500, 2);

    // The second press leaves the button before the release, so it finishes with "canceled" and
    // brings no click.
    EXPECT_EQ(events, (std::vector<std::string>{"501:began", "501:moved", "501:ended", "click", "501:began",
                                                "501:moved", "501:canceled"}));
    EXPECT_EQ(below, 0);
}

TEST_F(WidgetButtons, DisabledButtonLetsTouchesThrough) {
    ui::Button* b = addButton();
    b->setEnabled(false);
    tap(200, 300);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(below, 1);

    b->setEnabled(true);
    press(200, 300, 2);
    // Disabling in mid-press ends the touch with a single "canceled" and no click. `below` stays
    // at 1 because the button had claimed this touch when it began.
    b->setEnabled(false);
    release(200, 300, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"501:began", "501:canceled"})) << "disabled while pressed";
    EXPECT_EQ(below, 1);
}

TEST_F(WidgetButtons, ButtonInsideALayerScaledToNothingCannotBeHit) {
    Layer* popup = Layer::create();
    // A scale of zero has no inverse, so a touch point cannot be mapped back into the popup; the
    // hit test has to treat that as a miss.
    popup->setScale(0);
    layer->addChild(popup, 10);
    addButton("", popup);
    tap(200, 300);
    tap(384, 512, 2);  // where everything collapses
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(below, 2);

    // The same button at the same place works once the scale is back, so the scale alone was
    // blocking it.
    popup->setScale(1);
    tap(200, 300, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"501:began", "501:ended", "click"}));
}

TEST_F(WidgetButtons, NewImagesAndNoPressedImage) {
    ui::Button* b = addButton("");
    press(200, 300);
    EXPECT_EQ(b->displayedFile(), "a.png") << "without a pressed picture the normal one stays";
    release(200, 300);
    b->loadTextureNormal("c.png");
    EXPECT_EQ(b->displayedFile(), "c.png");
    // Loading a new normal picture resizes the button as well; (200, 300) is its centre and
    // therefore still hits.
    EXPECT_EQ(b->getContentSize(), Size(10, 20));
    b->loadTexturePressed("b.png");
    press(200, 300, 2);
    EXPECT_EQ(b->displayedFile(), "b.png");
    release(200, 300, 2);
    EXPECT_EQ(b->getTag(), 501);
}

} // namespace
