// Fruit slicing, opened from the mini-game menu's first picture and played with swipes.
#include "harness.h"

#include "app/screen.h"
#include "engine/director.h"
#include "menus/setting_panel.h"
#include "minigames/fruit/Zelvora_fruit_ninja.h"

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

using testing_support::GameTest;
namespace points = testing_support::points;
using zel::Vec2;

namespace {

constexpr float kFrame = 1.0f / 60;

bool isBomb(const zel::Node* o) { return o->getTag() > Zelvora_fruit_ninja::kJuicy; }

// Where a point of a node's own (unscaled) image lands in its parent, worked out by hand: the
// image turns clockwise about its centre, which sits at the node's position.
Vec2 placeOf(const zel::Node* n, Vec2 local) {
    const zel::Size size = n->getContentSize();
    const float a = n->getRotation() * std::numbers::pi_v<float> / 180;
    const float dx = (local.x - size.width / 2) * n->getScaleX(), dy = (local.y - size.height / 2) * n->getScaleY();
    return {n->getPositionX() + dx * std::cos(a) + dy * std::sin(a), n->getPositionY() - dx * std::sin(a) + dy * std::cos(a)};
}

} // namespace

class FruitTest : public GameTest {
protected:
    // Title screen → mini-game menu → its first picture, as a child gets there.
    Zelvora_fruit_ninja* open() {
        boot();
        walkToTheMinigames();
        EXPECT_EQ(s().sceneClass(), "Minigame_Selection");
        const std::size_t before = replaces();
        tap(points::minigamePicture);
        return waitForNewGame(before);
    }
    std::size_t replaces() { return s().log().count("replace", "class", "Zelvora_fruit_ninja"); }
    // Runs until the next fruit-slicing scene is asked for (the replacement creates it), and takes
    // that frame as the game's start.
    Zelvora_fruit_ninja* waitForNewGame(std::size_t before) {
        for (int i = 0; i < 600 && replaces() == before; ++i) s().frames(1);
        start_ = s().time();
        auto* g = dynamic_cast<Zelvora_fruit_ninja*>(s().scene()->getChildren().front());
        EXPECT_NE(g, nullptr);
        return g;
    }
    Zelvora_fruit_ninja* game() { return dynamic_cast<Zelvora_fruit_ninja*>(s().scene()->getChildren().front()); }
    // Runs until `seconds` after the game's creation.
    void at(double seconds) {
        while (s().time() < start_ + seconds - 1e-6) s().frames(1);
    }
    bool inputOn() { return zel::Director::getInstance()->getEventDispatcher()->isEnabled(); }
    std::size_t halves() {
        std::size_t n = 0;
        for (zel::Node* c : game()->getChildren())
            if (c->displayedFile().find("_ObjUse") != std::string::npos) ++n;
        return n;
    }

    struct Aim {
        zel::Sprite* object;
        Vec2 point;
    };
    // A point of `target` that no other object in the air covers, inside the play area.
    std::optional<Vec2> clearPoint(const zel::Sprite* target) {
        const zel::Rect box = target->getBoundingBox();
        for (float fy : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f})
            for (float fx : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
                const Vec2 p{box.getMinX() + box.size.width * fx, box.getMinY() + box.size.height * fy};
                if (p.x < 5 || p.x > 763 || p.y < 5 || p.y > 880) continue;
                bool covered = false;
                for (const zel::Sprite* o : game()->fruits)
                    if (o && o != target && o->getBoundingBox().containsPoint(p)) covered = true;
                if (!covered) return p;
            }
        return std::nullopt;
    }
    // Runs frame by frame (at most `limit` seconds) until an object that `want` accepts can be
    // touched alone.
    template <class Pred>
    std::optional<Aim> waitForTarget(Pred want, double limit = 120) {
        const double until = s().time() + limit;
        while (s().time() < until) {
            for (zel::Sprite* o : game()->fruits)
                if (o && want(o))
                    if (auto p = clearPoint(o)) return Aim{o, *p};
            s().frames(1);
        }
        return std::nullopt;
    }
    // Puts the finger down on `target`, then moves onto where it is a frame later: one move event,
    // one cut (moves reach the game before objects take their next step).
    bool cut(zel::Sprite* target) {
        auto p = clearPoint(target);
        if (!p) return false;
        s().press(p->x, p->y);
        p = clearPoint(target);
        if (!p) {
            s().release(0, 0);
            return false;
        }
        s().move(p->x, p->y);
        s().release(p->x, p->y);
        return true;
    }
    template <class Pred>
    int cutNext(Pred want, double limit = 120) {
        for (;;) {
            auto aim = waitForTarget(want, limit);
            if (!aim) return 0;
            const int number = aim->object->getTag();
            if (cut(aim->object)) return number;
        }
    }
    int cutNextBomb() { return cutNext([](const zel::Sprite* o) { return isBomb(o); }, 600); }

    // Loses the three lives, each to its own bomb.
    void loseAllLives() {
        for (int k = 0; k < 3; ++k) ASSERT_NE(cutNextBomb(), 0) << "bomb " << k + 1;
    }

    double start_ = 0;
};

// ---- Opening ----------------------------------------------------------------------------------

TEST_F(FruitTest, OpensFromTheMenuWithItsPanelAndLives) {
    Zelvora_fruit_ninja* g = open();
    EXPECT_EQ(how_open, 2);
    ASSERT_NE(g->panel, nullptr);
    EXPECT_EQ(setting_Zelvora_fruit_ninja, g->panel);
    EXPECT_EQ(g->panel->getLocalZOrder(), 100);
    EXPECT_EQ(g->panel->minigameBtn->getPosition(), game::kParkingPosition);
    EXPECT_EQ(g->lives, 4);
    const Vec2 icons[3] = {{166, 956}, {216, 953}, {265, 956}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g->lifeIcons[k]->getPosition(), icons[k]);
        EXPECT_EQ(g->lifeIcons[k]->getOpacity(), 255);
    }
    EXPECT_FALSE(g->bombBlast->isActive());
    EXPECT_FALSE(g->slicePoint->isVisible());
}

TEST_F(FruitTest, DemonstrationCutsItsObjectWithoutASoundOrALife) {
    Zelvora_fruit_ninja* g = open();
    at(0.2);
    ASSERT_NE(g->demoFruit, nullptr);
    EXPECT_EQ(g->demoFruit->getTag(), 1);
    EXPECT_EQ(g->demoFruit->getPosition(), Vec2(384, -200));
    EXPECT_EQ(g->streak->getPosition(), Vec2(209, 373));

    at(1.2);
    EXPECT_EQ(g->demoFruit, nullptr);
    EXPECT_EQ(s().findNode("Zelvora_FruitSlice_Obj1.png"), nullptr);
    EXPECT_EQ(halves(), 2u);
    ASSERT_NE(g->juice, nullptr);
    EXPECT_EQ(g->juice->getColor(), (zel::Color3B{210, 242, 78}));
    at(1.75);
    // The trail has swept across the screen on its own.
    EXPECT_EQ(g->streak->getPosition(), Vec2(424, 535));
    EXPECT_EQ(g->slicePoint->getPosition(), Vec2(424, 535));
    at(4.2);
    EXPECT_EQ(sounds("Plant_Fruit.mp3"), 0u);
    EXPECT_EQ(g->lives, 4);
    for (auto* icon : g->lifeIcons) EXPECT_EQ(icon->getOpacity(), 255);
}

TEST_F(FruitTest, NothingAnswersTouchesOrTheBackKeyUntilPlayStartsAt42s) {
    Zelvora_fruit_ninja* g = open();
    // The entrance transition ends after a second and switches input back on; a finger that
    // comes down in the very next frame still does nothing.
    while (s().log().count("scene", "class", "Zelvora_fruit_ninja") == 0) s().frames(1);
    EXPECT_NEAR(s().time() - start_, 1.0, 1e-6);
    s().press(100, 300);
    EXPECT_EQ(g->streak->getPosition(), Vec2(209, 373)) << "the trail did not jump to the finger";
    s().move(400, 500);
    s().release(700, 600);
    EXPECT_FALSE(inputOn());
    at(2.5);
    s().tap(700, 959);  // the panel's settings button
    at(3.0);
    s().backKey();
    s().drag(700, 200, 100, 700, 0.3);
    at(4.15);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(sounds("tap button.mp3"), 2u) << "only the title screen's and the menu's";
    EXPECT_FALSE(g->panel->isOpen);
    EXPECT_FALSE(isExitPopupVisible);
    EXPECT_EQ(g->streak->getPosition(), Vec2(424, 535)) << "where the demonstration left it";

    at(4.2);
    EXPECT_TRUE(inputOn());
    s().advance(0.1);
    s().backKey();
    s().advance(0.3);
    EXPECT_TRUE(isExitPopupVisible) << "the panel handles the back key once play is on";
}

TEST_F(FruitTest, ObjectsAreThrownEvery07sOncePlayStarts) {
    Zelvora_fruit_ninja* g = open();
    at(4.88);
    for (auto* o : g->fruits) EXPECT_EQ(o, nullptr);
    at(4.9);
    ASSERT_NE(g->fruits[0], nullptr);
    EXPECT_EQ(g->fruitSlot, 1);
    at(4.9 + 0.7 * 4);
    EXPECT_EQ(g->fruitSlot, 5);
    EXPECT_NE(g->fruits[4], nullptr);
}

// ---- Throws -----------------------------------------------------------------------------------

TEST_F(FruitTest, ThrowsDrawEveryObjectLaneDirectionAndSpinEvenlyAndMissesCostNothing) {
    options_.seed = 7;
    Zelvora_fruit_ninja* g = open();
    at(4.3);
    std::map<int, int> numbers, lanes;
    int rightwards = 0, clockwise = 0, throws = 0;
    std::set<int> magnitudes;
    int lastSlot = g->fruitSlot;
    zel::Sprite* fresh = nullptr;
    Vec2 from;
    while (throws < 1100) {
        s().frames(1);
        if (fresh) {
            // One frame into its flight: which way it goes and turns, and how fast it turns.
            if (fresh->getPositionX() > from.x) ++rightwards;
            if (fresh->getRotation() > 0) ++clockwise;
            magnitudes.insert(static_cast<int>(std::lround(std::fabs(fresh->getRotation()) * 120)));
            fresh = nullptr;
        }
        if (g->fruitSlot != lastSlot) {
            lastSlot = g->fruitSlot;
            fresh = g->fruits[static_cast<std::size_t>((lastSlot + Zelvora_fruit_ninja::kSlots - 1) % Zelvora_fruit_ninja::kSlots)];
            ASSERT_NE(fresh, nullptr);
            from = fresh->getPosition();
            ASSERT_EQ(fresh->displayedFile(), "Zelvora_FruitSlice_Obj" + std::to_string(fresh->getTag()) + ".png");
            ++numbers[fresh->getTag()];
            ++lanes[static_cast<int>(from.x)];
            ASSERT_FLOAT_EQ(from.y, -200);
            ++throws;
        }
    }
    ASSERT_EQ(numbers.size(), 22u);
    const double expected = throws / 22.0;
    double chi2 = 0;
    for (auto [n, count] : numbers) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 22);
        chi2 += (count - expected) * (count - expected) / expected;
    }
    EXPECT_LT(chi2, 46.8) << "22 numbers, 21 degrees of freedom, p = 0.001";
    const double bombs = (numbers[21] + numbers[22]) / static_cast<double>(throws);
    EXPECT_NEAR(bombs, 1.0 / 11, 0.03);

    ASSERT_EQ(lanes.size(), 3u);
    for (int x : {384, 256, 340}) EXPECT_NEAR(lanes[x] / static_cast<double>(throws), 1.0 / 3, 0.06) << x;
    EXPECT_NEAR(rightwards / static_cast<double>(throws), 0.5, 0.06);
    EXPECT_NEAR(clockwise / static_cast<double>(throws), 0.5, 0.06);
    EXPECT_GE(*magnitudes.begin(), 180);
    EXPECT_LE(*magnitudes.rbegin(), 360);
    EXPECT_GT(magnitudes.size(), 150u);

    // Nothing was cut: no life lost, no popup.
    EXPECT_EQ(g->lives, 4);
    EXPECT_FALSE(g->isGameOver);
    EXPECT_EQ(sounds("close_popup.mp3"), 0u);
}

// ---- Slicing ----------------------------------------------------------------------------------

TEST_F(FruitTest, ATapSlicesNothingAndAMoveSlices) {
    Zelvora_fruit_ninja* g = open();
    at(4.3);
    auto aim = waitForTarget([](const zel::Sprite* o) { return !isBomb(o); });
    ASSERT_TRUE(aim);
    s().tap(aim->point.x, aim->point.y);
    EXPECT_EQ(halves(), 2u) << "only the demonstration's";
    EXPECT_NE(std::find(g->fruits.begin(), g->fruits.end(), aim->object), g->fruits.end());

    ASSERT_TRUE(cut(aim->object));
    EXPECT_EQ(std::find(g->fruits.begin(), g->fruits.end(), aim->object), g->fruits.end());
    EXPECT_EQ(halves(), 4u);
    EXPECT_EQ(sounds("Plant_Fruit.mp3"), 1u);
}

TEST_F(FruitTest, HalvesSitAtTheSliceAnchorsAndTumbleAwayWhileTheJuiceFades) {
    Zelvora_fruit_ninja* g = open();
    at(4.3);
    // A turned object, so that the anchors have to be carried through its rotation.
    auto aim = waitForTarget([](const zel::Sprite* o) {
        return !isBomb(o) && std::fabs(o->getRotation()) > 20 && o->getPositionY() > 100;
    });
    ASSERT_TRUE(aim);
    zel::Sprite* object = aim->object;
    const int n = object->getTag();
    s().press(aim->point.x, aim->point.y);
    auto p = clearPoint(object);
    ASSERT_TRUE(p);
    const Vec2 where = object->getPosition();
    const float whole = static_cast<float>(static_cast<int>(object->getRotation()));
    const Vec2 want1 = placeOf(object, g->sliceAnchors[n - 1][0]), want2 = placeOf(object, g->sliceAnchors[n - 1][1]);
    s().move(p->x, p->y);
    ASSERT_EQ(std::find(g->fruits.begin(), g->fruits.end(), object), g->fruits.end());
    // Held: the test reads them after their flights end.
    zel::RefPtr<zel::Sprite> one = g->pieceOne, two = g->pieceTwo, juice = g->juice;
    // Their flights start with the next frame.
    EXPECT_NEAR(one->getPositionX(), want1.x, 1e-3);
    EXPECT_NEAR(one->getPositionY(), want1.y, 1e-3);
    EXPECT_NEAR(two->getPositionX(), want2.x, 1e-3);
    EXPECT_NEAR(two->getPositionY(), want2.y, 1e-3);
    EXPECT_EQ(one->getRotation(), whole);
    EXPECT_EQ(one->displayedFile(), "Zelvora_FruitSlice_ObjUse" + std::to_string(n) + "_1.png");
    EXPECT_EQ(two->displayedFile(), "Zelvora_FruitSlice_ObjUse" + std::to_string(n) + "_2.png");
    EXPECT_EQ(one->getLocalZOrder(), 9);
    EXPECT_EQ(two->getLocalZOrder(), 9);
    s().release(p->x, p->y);

    EXPECT_EQ(juice->getPosition(), where);
    EXPECT_EQ(juice->getColor(), g->juiceColours[n - 1]);
    EXPECT_EQ(juice->getLocalZOrder(), 1);

    // The second half goes in a straight line and lands after 1 s, the first after 1.3 s, both
    // within 200 units either side of where the object was cut.
    const Vec2 a = two->getPosition();
    s().advance(0.5 - kFrame);
    const Vec2 mid = two->getPosition();
    s().advance(0.5);
    const Vec2 b = two->getPosition();
    EXPECT_FLOAT_EQ(b.y, -200);
    EXPECT_LE(std::fabs(b.x - where.x), 200.01);
    const float offLine = (mid.x - a.x) * (b.y - a.y) - (mid.y - a.y) * (b.x - a.x);
    EXPECT_NEAR(offLine / (b - a).length(), 0, 0.5) << "no arc";
    s().advance(0.3);
    EXPECT_FLOAT_EQ(one->getPositionY(), -200);
    EXPECT_LE(std::fabs(one->getPositionX() - where.x), 200.01);

    // Both turn the same way, the second half as far as the first: the integer half.
    const int spin = static_cast<int>(std::lround(one->getRotation() - whole));
    EXPECT_GE(std::abs(spin), 180);
    EXPECT_LE(std::abs(spin), 360);
    EXPECT_EQ(spin > 0, whole > 0);
    EXPECT_NEAR(two->getRotation() - whole, static_cast<float>(spin / 2), 0.01);

    // The splash waits 5 to 10 s, then fades out within 2 s.
    s().advance(4.9 - 1.3);
    EXPECT_EQ(juice->getOpacity(), 255);
    s().advance(7.2);
    EXPECT_EQ(juice->getOpacity(), 0);
}

TEST_F(FruitTest, OneMoveCutsEveryObjectUnderTheFingerAndTheSwishPlaysOncePerHalfSecond) {
    Zelvora_fruit_ninja* g = open();
    at(4.3);
    s().press(384, 700);
    // A point where two or more sweets or fruit overlap and no bomb is.
    auto overlap = [&]() -> std::optional<Vec2> {
        for (const zel::Sprite* a : g->fruits)
            for (const zel::Sprite* b : g->fruits) {
                if (!a || !b || a >= b || isBomb(a) || isBomb(b)) continue;
                const zel::Rect ra = a->getBoundingBox(), rb = b->getBoundingBox();
                if (!ra.intersectsRect(rb)) continue;
                const Vec2 p{(std::max(ra.getMinX(), rb.getMinX()) + std::min(ra.getMaxX(), rb.getMaxX())) / 2,
                             (std::max(ra.getMinY(), rb.getMinY()) + std::min(ra.getMaxY(), rb.getMaxY())) / 2};
                if (p.x < 5 || p.x > 763 || p.y < 5 || p.y > 880) continue;
                bool bomb = false;
                for (const zel::Sprite* o : g->fruits)
                    if (o && isBomb(o) && o->getBoundingBox().containsPoint(p)) bomb = true;
                if (!bomb) return p;
            }
        return std::nullopt;
    };
    std::optional<Vec2> p;
    for (int i = 0; i < 60 * 300 && !(p = overlap()); ++i) s().frames(1);
    ASSERT_TRUE(p) << "no two objects crossed in five minutes";
    std::vector<zel::Sprite*> under;
    for (zel::Sprite* o : g->fruits)
        if (o && o->getBoundingBox().containsPoint(*p)) under.push_back(o);
    ASSERT_GE(under.size(), 2u);
    const std::size_t halvesBefore = halves();
    s().move(p->x, p->y);
    for (zel::Sprite* o : under) EXPECT_EQ(std::find(g->fruits.begin(), g->fruits.end(), o), g->fruits.end());
    EXPECT_EQ(halves(), halvesBefore + 2 * under.size());
    EXPECT_EQ(sounds("Plant_Fruit.mp3"), 1u);

    // Then a minute of cutting whatever sweet or fruit is in reach, the finger never lifting.
    std::vector<double> cuts;
    for (int f = 0; f < 60 * 60; ++f) {
        std::optional<Vec2> aim;
        for (const zel::Sprite* o : g->fruits)
            if (o && !isBomb(o))
                if ((aim = clearPoint(o))) break;
        if (aim) {
            s().move(aim->x, aim->y);
            cuts.push_back(s().time());
        } else {
            s().frames(1);
        }
    }
    ASSERT_GT(cuts.size(), 40u);
    std::vector<double> swishes;
    for (const auto* r : s().log().find("sound", "file", "Plant_Fruit.mp3")) swishes.push_back(r->t);
    for (std::size_t i = 1; i < swishes.size(); ++i) EXPECT_GE(swishes[i] - swishes[i - 1], 0.5 - 1e-6) << i;
    // Every cut either swishes or follows a swish by at most the lock and the frame it ends in.
    for (double t : cuts) {
        auto last = std::upper_bound(swishes.begin(), swishes.end(), t + 1e-6);
        ASSERT_NE(last, swishes.begin());
        EXPECT_LE(t - *(last - 1), 0.5 + kFrame + 1e-6) << t;
    }
    EXPECT_EQ(g->lives, 4);
}

// ---- Bombs and the end ------------------------------------------------------------------------

TEST_F(FruitTest, BombsShakeBlowUpAndTakeTheLivesFromTheRight) {
    Zelvora_fruit_ninja* g = open();
    at(4.3);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(cutNextBomb(), 0);
        // cut() returns one frame after the cut.
        zel::RefPtr<zel::Sprite> first = g->pieceOne, shell = g->pieceTwo;
        EXPECT_FALSE(first->isVisible());
        EXPECT_TRUE(shell->isVisible());
        EXPECT_EQ(g->lives, 3 - k);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g->lifeIcons[i]->getNumberOfRunningActions(), i == 2 - k ? 1 : 0) << "icon " << i;

        const std::size_t blasts = sounds("Bomb Blast.mp3");
        s().advance(0.4 - 2 * kFrame);
        EXPECT_LE(std::fabs(shell->getRotation()), 3.0f) << "shaking about upright";
        EXPECT_EQ(sounds("Bomb Blast.mp3"), blasts);
        s().frames(1);
        EXPECT_EQ(sounds("Bomb Blast.mp3"), blasts + 1);
        EXPECT_FALSE(shell->isVisible());
        EXPECT_TRUE(g->bombBlast->isActive());
        EXPECT_EQ(g->bombBlast->getPosition(), Vec2(shell->getPositionX() + 50, shell->getPositionY()));
        s().advance(0.1);
        EXPECT_EQ(g->lifeIcons[2 - k]->getOpacity(), 0);
        EXPECT_FALSE(g->isGameOver);
    }

    // The third and a fourth bomb in the air together, cut one after the other.
    std::vector<zel::Sprite*> pair;
    for (int f = 0; f < 60 * 900 && pair.size() < 2; ++f) {
        pair.clear();
        for (zel::Sprite* o : g->fruits)
            if (o && isBomb(o) && clearPoint(o)) pair.push_back(o);
        if (pair.size() < 2) s().frames(1);
    }
    ASSERT_EQ(pair.size(), 2u) << "never two bombs in reach at once";
    ASSERT_TRUE(cut(pair[0]));
    EXPECT_EQ(g->lives, 1);
    EXPECT_EQ(g->lifeIcons[0]->getNumberOfRunningActions(), 1);
    ASSERT_TRUE(cut(pair[1]));
    EXPECT_EQ(g->lives, 1) << "the fourth bomb takes nothing";
    for (auto* icon : g->lifeIcons) EXPECT_LE(icon->getNumberOfRunningActions(), 1);

    // The end check sees the third icon gone within 0.2 s; the popup comes 0.3 s later.
    double allGone = -1, over = -1;
    for (int f = 0; f < 120 && over < 0; ++f) {
        s().frames(1);
        if (allGone < 0 && g->lifeIcons[0]->getOpacity() == 0) allGone = s().time();
        if (g->isGameOver) over = s().time();
    }
    ASSERT_GE(allGone, 0);
    ASSERT_GE(over, allGone);
    EXPECT_LE(over - allGone, 0.2 + 1e-6);
    for (auto* icon : g->lifeIcons) EXPECT_EQ(icon->getOpacity(), 0);
    const int slot = g->fruitSlot;
    s().advance(3);
    const auto popups = s().log().find("sound", "file", "close_popup.mp3");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NEAR(popups[0]->t - over, 0.3, 1e-6);
    EXPECT_EQ(g->panel->popup->displayedFile(), "Screen_popup_Failed.png");
    EXPECT_EQ(g->fruitSlot, slot) << "no throws after the end";
}

TEST_F(FruitTest, FailurePopupReplaysAFreshGameOrGoesToTheMenu) {
    for (const char* button : {"Setting_replay.png", "Setting_menu.png"}) {
        SCOPED_TRACE(button);
        Zelvora_fruit_ninja* g = open();
        at(4.3);
        loseAllLives();
        s().advance(1.6);
        ASSERT_TRUE(g->isGameOver);
        s().log().clear();
        ASSERT_TRUE(s().tapNode(button));
        // Replay builds the new game in the frame of the tap.
        EXPECT_EQ(replaces(), std::string(button) == "Setting_replay.png" ? 1u : 0u);
        if (std::string(button) == "Setting_menu.png") {
            s().advance(1.5);
            EXPECT_EQ(s().sceneClass(), "Minigame_Selection");
            EXPECT_EQ(setting_Zelvora_fruit_ninja, nullptr) << "no pointer to the panel that went with its game";
            continue;
        }
        Zelvora_fruit_ninja* fresh = waitForNewGame(0);
        ASSERT_NE(fresh, g);
        EXPECT_EQ(setting_Zelvora_fruit_ninja, fresh->panel);
        EXPECT_EQ(fresh->lives, 4);
        EXPECT_FALSE(fresh->isGameOver);
        for (auto* icon : fresh->lifeIcons) EXPECT_EQ(icon->getOpacity(), 255);
        at(0.2);
        ASSERT_NE(fresh->demoFruit, nullptr);
        at(1.2);
        EXPECT_EQ(fresh->demoFruit, nullptr);
        at(4.15);
        EXPECT_FALSE(inputOn());
        EXPECT_EQ(s().sceneClass(), "Zelvora_fruit_ninja");
        at(4.9);
        EXPECT_TRUE(inputOn());
        EXPECT_NE(fresh->fruits[0], nullptr);
        EXPECT_EQ(sounds("Plant_Fruit.mp3"), 0u);
    }
}

// An hour of play by a child who cuts every sweet and fruit it can reach and never a bomb: the
// halves, splashes and missed objects of the past leave the layer once they are out of sight,
// so the layer stays the same size from the first minutes to the last.
TEST_F(FruitTest, AnHourOfSlicingKeepsTheLayerBounded) {
    Zelvora_fruit_ninja* g = open();
    at(4.3);
    std::size_t most = 0, cuts = 0;
    std::size_t mostInTheFirstMinutes = 0;
    const double end = start_ + 3600;
    while (s().time() < end) {
        if (cutNext([](const zel::Sprite* o) { return !isBomb(o); }, 30) != 0) ++cuts;
        const std::size_t n = g->getChildrenCount();
        most = std::max(most, n);
        if (s().time() < start_ + 300) mostInTheFirstMinutes = most;
    }
    EXPECT_FALSE(g->isGameOver);
    EXPECT_GT(cuts, 3000u) << "a cut every second or so";
    // Each cut leaves two halves and a splash for up to 12 s: a few dozen nodes at any time.
    EXPECT_LE(most, mostInTheFirstMinutes + 10);
    EXPECT_LE(most, 80u);
}
