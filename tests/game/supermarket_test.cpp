// Story level 1, the supermarket, played through touches, the back key and time.
#include "harness.h"

#include "activities/supermarket/Sorting_SuperMarket.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/random.h"
#include "menus/setting_panel.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

using testing_support::GameTest;
namespace points = testing_support::points;
using zel::Vec2;

namespace {

// Inside the drop zone on screen once the girl stands in the aisle (zone: x 256..520, y 138..294).
const Vec2 kBasket{390, 200};
// Above the basket: the proxy's box cannot reach the drop zone from here.
const Vec2 kAbove{390, 700};

const std::set<std::string> kDisappointment{"No.mp3", "ohono.mp3", "wrong_ans123.mp3"};
const std::set<std::string> kPraise{"amzing.mp3",  "Excellent.mp3", "GOOD_JOB.mp3", "owsome.mp3",
                                    "perfect.mp3", "Vary_Good.mp3", "Well_Done.mp3"};

Vec2 centreOf(const zel::Node* n) {
    zel::Rect r = game::Session::screenBox(n);
    return {r.getMidX(), r.getMidY()};
}

} // namespace

class SupermarketTest : public GameTest {
protected:
    // Boots the game and opens the supermarket in place of the title screen; `opened` is the
    // time of the frame that made it the running scene.
    Sorting_SuperMarket* open(std::uint32_t seed = 1) {
        options_.seed = seed;
        boot();
        s().advance(0.5);
        game::replaceWithScreen("Sorting_SuperMarket", zel::Transition::none());
        s().frames(1);
        opened = s().time();
        m = dynamic_cast<Sorting_SuperMarket*>(s().scene()->getChildren().front());
        EXPECT_TRUE(m);
        return m;
    }
    // Waits until `seconds` after the screen was opened.
    void until(double seconds) { s().advance(opened + seconds - s().time()); }
    // Runs until the scene's listener is on (the wanted item's wait is over).
    void untilTouchOn(double limit = 12) {
        for (int i = 0; i < limit * 60 && !m->touchListener->isEnabled(); ++i) s().frames(1);
        ASSERT_TRUE(m->touchListener->isEnabled());
    }
    void drag(Vec2 from, Vec2 to) { s().drag(from.x, from.y, to.x, to.y, 0.2); }
    void dragItem(int index, Vec2 to) { drag(centreOf(m->items[index]), to); }
    // Drags the wanted item into the basket; returns its index.
    int deliverWanted() {
        const int index = m->targetIndex;
        dragItem(index, kBasket);
        return index;
    }
    std::size_t soundsIn(const std::set<std::string>& files) {
        std::size_t n = 0;
        for (const auto* r : s().log().find("sound"))
            if (files.count(r->str("file"))) ++n;
        return n;
    }
    std::size_t tapSounds() { return sounds("tap button.mp3"); }
    // A finger of its own, beside the session's.
    void otherFinger(zel::EventDispatcher::TouchPhase phase, Vec2 at) {
        auto* d = zel::Director::getInstance();
        Vec2 v = d->getOpenGLView()->designToView(at);
        switch (phase) {
        case zel::EventDispatcher::TouchPhase::Began: d->handleTouchBegin(99, v.x, v.y); break;
        case zel::EventDispatcher::TouchPhase::Moved: d->handleTouchMove(99, v.x, v.y); break;
        case zel::EventDispatcher::TouchPhase::Ended: d->handleTouchEnd(99, v.x, v.y); break;
        case zel::EventDispatcher::TouchPhase::Cancelled: d->handleTouchCancel(99, v.x, v.y); break;
        }
        s().frames(1);
    }
    void expectOnShelf(int index) {
        zel::Sprite* item = m->items[index];
        EXPECT_EQ(item->getParent(), m->shelfLayer) << index;
        EXPECT_EQ(item->getPosition(), m->shelfPositions[static_cast<std::size_t>(index)]) << index;
        EXPECT_EQ(item->getLocalZOrder(), index % 2 == 0 ? 5 : 10) << index;
        EXPECT_EQ(item->getOpacity(), 255) << index;
    }
    // Plays one aisle: six wanted items, a second apart; returns them in the order asked.
    std::vector<int> playAisle() {
        std::vector<int> asked;
        for (int k = 0; k < 6; ++k) {
            asked.push_back(deliverWanted());
            if (k < 5) s().advance(1.0);
        }
        return asked;
    }

    Sorting_SuperMarket* m = nullptr;
    double opened = 0;
};

// ---- Start ----------------------------------------------------------------------------------------

TEST_F(SupermarketTest, NothingCanBePickedUpUntilTheBubbleOpens) {
    open();
    const int wanted = m->targetIndex;
    EXPECT_EQ(wanted, m->wantedItems[0][0]);

    // The panel answers meanwhile: only the scene's own listener is off.
    until(3.0);
    ASSERT_TRUE(s().tapNode("Btn_setting.png"));
    EXPECT_TRUE(m->panel->isOpen);
    EXPECT_EQ(tapSounds(), 1u);

    until(7.4);
    dragItem(wanted, kBasket);
    EXPECT_EQ(tapSounds(), 1u);
    EXPECT_EQ(m->pickCount, 1);
    expectOnShelf(wanted);
    EXPECT_EQ(soundsIn(kDisappointment), 0u);
    EXPECT_FLOAT_EQ(m->basketLayer->getScaleX(), 0.8f) << "the girl has arrived";

    until(7.55);
    EXPECT_TRUE(m->touchListener->isEnabled());
    dragItem(wanted, kBasket);
    EXPECT_EQ(tapSounds(), 2u);
    EXPECT_EQ(m->pickCount, 2);
    EXPECT_EQ(m->items[wanted]->getParent(), m->basketLayer);
}

TEST_F(SupermarketTest, GirlWalksInAndTheBubbleOpensAtSevenAndAHalfSeconds) {
    open();
    auto expectBasketAt = [&](Vec2 want) {
        EXPECT_NEAR(m->basketLayer->getPositionX(), want.x, 1e-3);
        EXPECT_NEAR(m->basketLayer->getPositionY(), want.y, 1e-3);
    };
    until(1.5);
    expectBasketAt({-455, 105});
    until(3.25);
    expectBasketAt({-224.5f, 105});
    until(5.0);
    expectBasketAt({6, 105});
    EXPECT_FLOAT_EQ(m->basketLayer->getScaleX(), 0.6f);
    until(7.0);
    expectBasketAt({6, -45});
    EXPECT_FLOAT_EQ(m->basketLayer->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(m->bubble->getScaleX(), 0.0f);
    until(7.95);
    EXPECT_FLOAT_EQ(m->bubble->getScaleX(), 1.0f);
    ASSERT_TRUE(m->targetSprite);
    EXPECT_EQ(m->targetSprite->getParent(), m->bubble);
    EXPECT_EQ(m->targetSprite->getTexture(), m->items[m->targetIndex]->getTexture());
    EXPECT_EQ(m->targetSprite->getTag(), m->targetIndex);
}

// ---- Drops ----------------------------------------------------------------------------------------

TEST_F(SupermarketTest, FailedDropsGoBackToTheShelfAtOnceWithADisappointment) {
    open();
    until(8.0);
    int wrong = m->targetIndex == 0 ? 1 : 0;
    struct Case {
        const char* what;
        bool wantedItem;
        Vec2 to;
    };
    const Case cases[] = {
        {"another item on the basket", false, kBasket},
        {"the wanted item above the basket", true, kAbove},
        {"the wanted item beside the basket", true, {700, 150}},
    };
    std::size_t sad = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int index = c.wantedItem ? m->targetIndex : wrong;
        const std::size_t taps = tapSounds();
        dragItem(index, c.to);
        EXPECT_EQ(tapSounds(), taps + 1);
        expectOnShelf(index);
        EXPECT_EQ(soundsIn(kDisappointment), ++sad);
        EXPECT_EQ(m->pickCount, 1);
        EXPECT_FALSE(m->isDragging);
        EXPECT_EQ(m->dragProxy->getPosition(), Vec2(55555, 5555));
        s().advance(0.5);
    }
    // A press and release without moving leaves the proxy parked: not a delivery either.
    const Vec2 at = centreOf(m->items[m->targetIndex]);
    s().tap(at.x, at.y);
    expectOnShelf(m->targetIndex);
    EXPECT_EQ(soundsIn(kDisappointment), ++sad);

    // Nothing is used up: the wanted item still goes in.
    const int wanted = deliverWanted();
    EXPECT_EQ(m->items[wanted]->getParent(), m->basketLayer);
    EXPECT_EQ(m->pickCount, 2);
}

TEST_F(SupermarketTest, DraggedItemFollowsTheFingerAboveTheShelves) {
    open();
    until(8.0);
    const int wanted = m->targetIndex;
    const Vec2 from = centreOf(m->items[wanted]);
    s().press(from.x, from.y);
    s().move(300, 650);
    EXPECT_EQ(m->items[wanted]->getPosition(), Vec2(300, 650));
    EXPECT_EQ(m->items[wanted]->getLocalZOrder(), 50);
    // The proxy carries the item's image in the basket's box, in the basket's space.
    EXPECT_EQ(m->dragProxy->getTexture(), m->items[wanted]->getTexture());
    EXPECT_EQ(m->dragProxy->getContentSize(), zel::Size(320, 150));
    EXPECT_FLOAT_EQ(m->dragProxy->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(m->dragProxy->getScaleY(), 0.6f);
    const Vec2 proxy = m->dragProxy->getPosition();
    EXPECT_NEAR(proxy.x, 384 + (300 - 390) / 0.8f, 1e-3);
    EXPECT_NEAR(proxy.y, 512 + (650 - 467) / 0.8f, 1e-3);
    s().release(300, 650);
    expectOnShelf(wanted);
}

TEST_F(SupermarketTest, DeliveredItemStaysInTheBasketAndCannotBePickedAgain) {
    open();
    until(8.0);
    const int wanted = deliverWanted();
    zel::Sprite* item = m->items[wanted];
    EXPECT_EQ(item->getParent(), m->basketLayer);
    EXPECT_EQ(item->getLocalZOrder(), 50);
    EXPECT_EQ(item->getOpacity(), 254);
    EXPECT_EQ(m->completeParticle->getPosition(), m->dropZone->getPosition());
    EXPECT_EQ(m->completeParticle->restartCount(), 0);
    EXPECT_EQ(m->dragProxy->getPosition(), Vec2(55555, 5555));

    s().advance(0.45);
    const Vec2 p = item->getPosition();
    EXPECT_GE(p.y, 105);
    EXPECT_LE(p.y, 150);
    EXPECT_FLOAT_EQ(item->getScaleX(), 0.92f);
    EXPECT_FLOAT_EQ(item->getScaleY(), 0.92f);
    EXPECT_EQ(m->completeParticle->restartCount(), 1);
    EXPECT_EQ(m->completeParticle->getParent(), m->basketLayer);

    // The next item is already asked for; the delivered one does not answer a touch.
    EXPECT_NE(m->targetIndex, wanted);
    const std::size_t taps = tapSounds();
    const Vec2 inBasket = centreOf(item);
    drag(inBasket, kAbove);
    const Vec2 shelf = m->shelfPositions[static_cast<std::size_t>(wanted)];
    drag({shelf.x, shelf.y + 10}, kBasket);
    EXPECT_EQ(tapSounds(), taps);
    EXPECT_EQ(item->getParent(), m->basketLayer);
    EXPECT_EQ(item->getPosition(), p);
    EXPECT_EQ(soundsIn(kDisappointment), 0u);
}

TEST_F(SupermarketTest, DropBeforeTheNextItemIsShownIsNotADelivery) {
    open();
    until(8.0);
    deliverWanted();
    // Within the bubble's 0.2 s of closing nothing is wanted yet, not even the next item.
    const int next = m->wantedItems[0][1];
    const Vec2 from = centreOf(m->items[next]);
    s().press(from.x, from.y);
    s().move(kBasket.x, kBasket.y);
    EXPECT_FALSE(m->targetSprite);
    s().release(kBasket.x, kBasket.y);
    expectOnShelf(next);
    EXPECT_EQ(m->pickCount, 2);
    s().advance(0.3);
    ASSERT_TRUE(m->targetSprite);
    EXPECT_EQ(m->targetIndex, next);
    deliverWanted();
    EXPECT_EQ(m->pickCount, 3);
}

TEST_F(SupermarketTest, OneItemAtATime) {
    open();
    until(8.0);
    const int wanted = m->targetIndex;
    const int other = wanted == 0 ? 1 : 0;
    using Phase = zel::EventDispatcher::TouchPhase;

    const Vec2 from = centreOf(m->items[wanted]);
    s().press(from.x, from.y);
    s().move(300, 400);
    // A second finger on another item neither picks it nor takes the first one away.
    otherFinger(Phase::Began, centreOf(m->items[other]));
    otherFinger(Phase::Moved, {500, 500});
    otherFinger(Phase::Ended, {500, 500});
    EXPECT_EQ(tapSounds(), 1u);
    expectOnShelf(other);
    EXPECT_EQ(m->items[wanted]->getPosition(), Vec2(300, 400));
    EXPECT_EQ(soundsIn(kDisappointment), 0u);

    s().move(kBasket.x, kBasket.y);
    s().release(kBasket.x, kBasket.y);
    EXPECT_EQ(m->items[wanted]->getParent(), m->basketLayer);

    // A cancelled drag (the system took the touch) goes back quietly.
    s().advance(0.5);
    const int next = m->targetIndex;
    otherFinger(Phase::Began, centreOf(m->items[next]));
    otherFinger(Phase::Moved, kBasket);
    otherFinger(Phase::Cancelled, kBasket);
    expectOnShelf(next);
    EXPECT_FALSE(m->isDragging);
    EXPECT_EQ(soundsIn(kDisappointment), 0u);
    deliverWanted();
    EXPECT_EQ(m->pickCount, 3);
}

// ---- Wanted items ---------------------------------------------------------------------------------

TEST_F(SupermarketTest, WantedItemsOfAnAisleAreDistinctAndFromThatAisle) {
    boot();
    std::set<int> everWanted[3];
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        zel::random::seed(seed);
        zel::Scene* scene = Sorting_SuperMarket::createScene();
        auto* market = dynamic_cast<Sorting_SuperMarket*>(scene->getChildren().front());
        ASSERT_TRUE(market);
        for (int c = 0; c < 3; ++c) {
            std::set<int> row;
            for (int k = 0; k < 6; ++k) {
                const int i = market->wantedItems[c][k];
                EXPECT_GE(i, 12 * c) << "seed " << seed;
                EXPECT_LE(i, 12 * c + 11) << "seed " << seed;
                EXPECT_TRUE(market->usedItem[i]);
                row.insert(i);
                everWanted[c].insert(i);
            }
            EXPECT_EQ(row.size(), 6u) << "seed " << seed << " aisle " << c;
        }
        EXPECT_EQ(market->targetIndex, market->wantedItems[0][0]);
        zel::AutoreleasePool::instance().drain();
    }
    // Every item of an aisle, its first and last included, is wanted now and then.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(everWanted[c].size(), 12u) << c;
}

// ---- Aisles ---------------------------------------------------------------------------------------

TEST_F(SupermarketTest, AisleChangeTimeline) {
    open();
    untilTouchOn();
    playAisle();
    const double t = s().time();  // the sixth delivery
    auto at = [&](double dt) { s().advance(t + dt - s().time()); };
    EXPECT_EQ(m->category, Sorting_SuperMarket::kClothes);
    EXPECT_EQ(m->pickCount, 1);
    EXPECT_FALSE(m->touchListener->isEnabled());
    EXPECT_FALSE(m->targetSprite);
    EXPECT_FLOAT_EQ(m->targetDelay, 0.5f);
    EXPECT_FLOAT_EQ(m->scrollStep, -1536);

    at(0.2);
    EXPECT_FLOAT_EQ(m->bubble->getScaleX(), 0);
    at(2.0);
    EXPECT_FLOAT_EQ(m->basketLayer->getScaleX(), 0.8f);
    at(4.0);
    EXPECT_FLOAT_EQ(m->basketLayer->getScaleX(), 0.5f);
    EXPECT_NEAR(m->basketLayer->getPositionY(), 105, 1e-3);
    at(4.5);
    EXPECT_NEAR(m->shelfLayer->getPositionX(), 0, 0.01);
    // The global input switch stays on: the panel hears the back key during the change.
    EXPECT_TRUE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    at(5.5);
    EXPECT_NEAR(m->shelfLayer->getPositionX(), -768, 1e-2);
    EXPECT_NEAR(m->bgLayer->getPositionX(), -768, 1e-2);
    at(6.5);
    EXPECT_FLOAT_EQ(m->shelfLayer->getPositionX(), -1536);
    EXPECT_FLOAT_EQ(m->bgLayer->getPositionX(), -1536);
    at(7.0);
    EXPECT_FLOAT_EQ(m->basketLayer->getScaleX(), 0.5f);

    // The clothes aisle is on screen, but the girl is not back yet.
    const int first = m->wantedItems[2][0];
    const Vec2 shelf = centreOf(m->items[first]);
    EXPECT_GT(shelf.x, 0);
    EXPECT_LT(shelf.x, 768);
    at(8.9);
    s().press(shelf.x, shelf.y);
    s().move(kBasket.x, kBasket.y);
    s().release(kBasket.x, kBasket.y);
    EXPECT_EQ(tapSounds(), 6u);
    expectOnShelf(first);
    EXPECT_FALSE(m->targetSprite);

    at(9.05);
    EXPECT_FLOAT_EQ(m->basketLayer->getScaleX(), 0.8f);
    EXPECT_NEAR(m->basketLayer->getPositionY(), -45, 1e-3);
    EXPECT_TRUE(m->touchListener->isEnabled());
    ASSERT_TRUE(m->targetSprite);
    EXPECT_EQ(m->targetIndex, first);
    EXPECT_FLOAT_EQ(m->bubble->getScaleX(), 0) << "the bubble opens only at 10.2 s";
    at(10.15);
    EXPECT_FLOAT_EQ(m->bubble->getScaleX(), 0);
    at(10.6);
    EXPECT_FLOAT_EQ(m->bubble->getScaleX(), 1);
    deliverWanted();
    EXPECT_EQ(m->items[first]->getParent(), m->basketLayer);
}

TEST_F(SupermarketTest, FullPlayThroughTheThreeAislesEndsWithThanksAndThePanel) {
    open();
    untilTouchOn();
    const std::size_t praiseBefore = soundsIn(kPraise);
    std::vector<double> deliveries;
    std::vector<int> asked;
    const float scrolls[] = {-1536, -768, -768};
    for (int aisle = 0; aisle < 3; ++aisle) {
        SCOPED_TRACE(aisle);
        EXPECT_FALSE(m->panel->isOpen);
        for (int k = 0; k < 6; ++k) {
            asked.push_back(deliverWanted());
            deliveries.push_back(s().time());
            s().advance(k < 5 ? 1.0 : 0.0);
        }
        s().advance(9.1);
        EXPECT_FLOAT_EQ(m->shelfLayer->getPositionX(), scrolls[aisle]);
        EXPECT_FLOAT_EQ(m->bgLayer->getPositionX(), scrolls[aisle]);
        if (aisle < 2) {
            EXPECT_TRUE(m->touchListener->isEnabled());
            s().advance(1.6);  // till the bubble is open again
        }
    }

    // Sweets, then clothes, then fireworks.
    ASSERT_EQ(asked.size(), 18u);
    const int lo[] = {0, 24, 12};
    for (std::size_t k = 0; k < 18; ++k) {
        EXPECT_GE(asked[k], lo[k / 6]) << k;
        EXPECT_LE(asked[k], lo[k / 6] + 11) << k;
        EXPECT_EQ(m->items[asked[k]]->getParent(), m->basketLayer) << k;
        EXPECT_EQ(m->items[asked[k]]->getOpacity(), 254) << k;
    }
    EXPECT_EQ(m->category, Sorting_SuperMarket::kFinished);

    // Praise comes only as an item settles, 0.4 s after its delivery, and not every time.
    const std::size_t praised = soundsIn(kPraise) - praiseBefore;
    EXPECT_LE(praised, 18u);
    for (const auto* r : s().log().find("sound")) {
        if (!kPraise.count(r->str("file"))) continue;
        bool settled = false;
        for (double d : deliveries) settled = settled || std::abs(r->t - (d + 0.4)) < 0.02;
        EXPECT_TRUE(settled) << r->str("file") << " at " << r->t;
    }

    // The end: thanks in the bubble, the panel open with its menu button pulsing, touch off.
    const double end = deliveries.back();
    EXPECT_FALSE(m->touchListener->isEnabled());
    int thanks = 0;
    for (zel::Node* n : s().allNodes())
        if (const std::string* text = n->displayedText(); text && *text == "Thank you!!") {
            ++thanks;
            EXPECT_EQ(n->getParent(), m->bubble);
            auto* label = dynamic_cast<zel::Label*>(n);
            ASSERT_TRUE(label);
            EXPECT_EQ(label->getFontFile(), "arial.ttf");
            EXPECT_FLOAT_EQ(label->getFontSize(), 33);
            EXPECT_EQ(label->getTextColor(), (zel::Color4B{255, 0, 0, 255}));
            EXPECT_TRUE(label->isBold());
            EXPECT_TRUE(label->hasShadow());
            EXPECT_EQ(label->getPosition(), Vec2(105, 150));
        }
    EXPECT_EQ(thanks, 1);
    EXPECT_TRUE(m->panel->isOpen);
    EXPECT_EQ(setting_market, m->panel);
    EXPECT_GT(m->panel->menuBtn->getNumberOfRunningActions(), 0);
    EXPECT_EQ(m->starParticle->restartCount(), 1);
    EXPECT_FLOAT_EQ(m->bubble->getScaleX(), 0) << "closed 3.2 s after the last delivery";
    EXPECT_GT(s().time() - end, 3.2);

    // Nothing follows: no scroll, no pick-up, no second thanks.
    const std::size_t taps = tapSounds();
    s().advance(15);
    drag(centreOf(m->items[12]), kBasket);
    EXPECT_EQ(tapSounds(), taps);
    EXPECT_FLOAT_EQ(m->shelfLayer->getPositionX(), -768);
    EXPECT_EQ(m->starParticle->restartCount(), 1);
    EXPECT_EQ(s().sceneClass(), "Sorting_SuperMarket");
    EXPECT_EQ(s().log().find("replace").back()->str("class"), "Sorting_SuperMarket") << "nothing replaced it";
}

// Where a delivered item settles depends on its index: the left of the basket for 0..5, 13..17
// and 24..29, the right for the others (item 12 included).
TEST_F(SupermarketTest, DeliveredItemsLandInTheirIndexesRange) {
    bool saw12 = false, sawLeftFirework = false;
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        open(seed);
        untilTouchOn();
        for (int aisle = 0; aisle < 3; ++aisle) {
            playAisle();
            s().advance(aisle < 2 ? 9.1 : 0.5);
        }
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 6; ++k) {
                const int i = m->wantedItems[c][k];
                const bool left = i <= 5 || (i >= 13 && i <= 17) || (i >= 24 && i <= 29);
                const Vec2 p = m->items[i]->getPosition();
                EXPECT_EQ(p.x, std::round(p.x)) << i;
                EXPECT_GE(p.x, left ? 255 : 435) << i;
                EXPECT_LE(p.x, left ? 315 : 505) << i;
                EXPECT_GE(p.y, 105) << i;
                EXPECT_LE(p.y, 150) << i;
                saw12 = saw12 || i == 12;
                sawLeftFirework = sawLeftFirework || (i >= 13 && i <= 17);
            }
    }
    EXPECT_TRUE(saw12);
    EXPECT_TRUE(sawLeftFirework);
}

// ---- The road ---------------------------------------------------------------------------------------

class SupermarketRoadTest : public SupermarketTest, public ::testing::WithParamInterface<bool> {};

// From the level map through the shopping video into the supermarket, all eighteen items, and
// out through the panel (its menu button, or the back key), the exit popup and the ad loading
// screen, back to the level map.
TEST_P(SupermarketRoadTest, FromTheLevelMapToTheEndAndBack) {
    const bool byBackKey = GetParam();
    boot();
    walkToTheMap(0.1);

    tap(points::mapPicture);
    EXPECT_EQ(isWhichLevel, 1);
    ASSERT_TRUE(runUntilShown("Video_View", 3));
    EXPECT_GT(s().log().count("video", "file", "Shopping.mp4"), 0u);
    ASSERT_TRUE(runUntilShown("Sorting_SuperMarket", 20));
    m = dynamic_cast<Sorting_SuperMarket*>(s().scene()->getChildren().front());
    ASSERT_TRUE(m);

    untilTouchOn();
    for (int aisle = 0; aisle < 3; ++aisle) {
        playAisle();
        if (aisle < 2) {
            untilTouchOn();
            s().advance(1.6);
        }
    }
    EXPECT_EQ(m->category, Sorting_SuperMarket::kFinished);
    s().advance(2.0);  // the panel has unfolded
    ASSERT_TRUE(m->panel->isOpen);

    leaveThroughThePanel(byBackKey);
    if (HasFatalFailure()) return;
    EXPECT_EQ(isWhichLevel, 1);
    EXPECT_TRUE(store().getBoolForKey("Level_2_open"));
    EXPECT_EQ(s().findNode("LS_Level_2.png")->getOpacity(), 255);
    EXPECT_EQ(setting_market, nullptr) << "the supermarket's panel is gone with it";
}

INSTANTIATE_TEST_SUITE_P(MenuButtonOrBackKey, SupermarketRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "BackKey" : "MenuButton"; });
