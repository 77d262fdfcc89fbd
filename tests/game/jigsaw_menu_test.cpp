// The jigsaw category and level menus, reached from the title screen as a child reaches them.
#include "harness.h"

#include "app/screen.h"
#include "engine/director.h"
#include "minigames/jigsaw/Jigsaw_Selection.h"
#include "minigames/jigsaw/Jigsaw_SubLevel.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using testing_support::GameTest;
namespace points = testing_support::points;
using zel::Vec2;

namespace {
// Centres of the three category buttons, top to bottom, indexed by category number minus one. They
// serve both as expected positions and as tap targets.
const Vec2 kCategory[3] = {{384, 842}, {384, 562}, {384, 279}};
const Vec2 kBack{65, 959};
} // namespace

class JigsawMenuTest : public GameTest {
protected:
    // A run whose store already holds these jigsaw counters (written by an earlier run).
    void bootWithStored(const std::vector<std::pair<const char*, int>>& keys) {
        // The first boot only provides a store to write to. The flush puts the counters in the
        // file before the second boot, which opens the same file and starts the menus from it.
        boot();
        for (const auto& [key, value] : keys) store().setIntegerForKey(key, value);
        store().flush();
        boot();
    }
    // Title screen → mini-game menu → jigsaw picture; returns once the category menu's fade ended.
    Jigsaw_Selection* openCategories() {
        // Expects a freshly booted title screen. It returns about 1 s after the menu was asked
        // for, with the buttons still spinning in, so tests that need them settled must wait
        // longer.
        walkToTheMinigames();
        tap(points::minigameNext);  // the next picture is the jigsaw
        s().advance(0.7);
        tap(points::minigamePicture);
        s().advance(1.0);
        created_ = replacedAt("Jigsaw_Selection");
        s().advance(1.0);
        EXPECT_EQ(s().sceneClass(), "Jigsaw_Selection");
        return layer<Jigsaw_Selection>();
    }
    // category counts from 1 and must be unlocked in the store, since a locked button ignores the
    // tap. Afterwards created_ refers to the level menu instead of the category menu.
    Jigsaw_SubLevel* openLevels(int category) {
        openCategories();
        s().advance(1.0);  // the buttons have spun in
        const Vec2 at = kCategory[category - 1];
        s().tap(at.x, at.y);
        s().advance(1.0);
        created_ = replacedAt("Jigsaw_SubLevel");
        s().advance(1.0);
        EXPECT_EQ(s().sceneClass(), "Jigsaw_SubLevel");
        return layer<Jigsaw_SubLevel>();
    }
    template <class T>
    T* layer() {
        return dynamic_cast<T*>(s().scene()->getChildren().front());
    }
    // When the screen was asked for: its actions count from the next frame.
    double replacedAt(const std::string& cls) {
        // Takes the newest record, because a screen may have been asked for more than once. With
        // none, the failure is recorded and the current time is returned, so the empty list is
        // never read.
        auto asked = replaces(cls);
        EXPECT_FALSE(asked.empty()) << cls;
        return asked.empty() ? s().time() : asked.back()->t;
    }
    bool inputOn() { return zel::Director::getInstance()->getEventDispatcher()->isEnabled(); }
    std::vector<const zel::LogRecord*> replaces(const std::string& cls) { return s().log().find("replace", "class", cls); }

    double created_ = 0;
};

// ---- Category menu ----------------------------------------------------------------------------

TEST_F(JigsawMenuTest, CategoriesSpinInOneAfterAnotherDimmedUntilUnlocked) {
    for (int unlocked : {1, 2, 3}) {
        SCOPED_TRACE(unlocked);
        bootWithStored({{"UnlockedJigsawCategory", unlocked}});
        Jigsaw_Selection* m = openCategories();
        const double since = s().time() - created_;
        for (int i = 1; i <= 3; ++i) {
            zel::Sprite* b = m->modeButtons[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(b->getPosition(), kCategory[i - 1]);
            EXPECT_EQ(b->displayedFile(), "JigsawSelection_Mode" + std::to_string(i) + ".png");
            EXPECT_EQ(b->getOpacity(), i <= unlocked ? 255 : 130) << i;
            // Category i starts at 0.4·i s and is whole 0.5 s later.
            const double grown = (since - 0.4 * i) / 0.5;
            // With the menu 1 s old, category 1 gives (1 - 0.4) / 0.5 = 1.2, clamped to 1;
            // category 2 gives 0.4; category 3 gives -0.4, clamped to 0.
            EXPECT_NEAR(b->getScaleX(), std::clamp(grown, 0.0, 1.0), 0.05) << i;
        }
        s().advance(0.8);
        for (zel::Sprite* b : m->modeButtons) {
            EXPECT_FLOAT_EQ(b->getScaleX(), 1);
            EXPECT_NEAR(b->getRotation(), 360, 1e-3);
        }
        EXPECT_TRUE(inputOn());
    }
}

TEST_F(JigsawMenuTest, LockedCategoryIgnoresTapsAndAnUnlockedOneOpensItsLevels) {
    bootWithStored({{"UnlockedJigsawCategory", 2}});
    Jigsaw_Selection* m = openCategories();
    s().advance(1.0);
    s().log().clear();
    s().tap(kCategory[2].x, kCategory[2].y);
    // The wait is longer than the 1 s between a valid tap and its scene change, so a late reaction
    // to the locked button would show up too.
    s().advance(1.5);
    EXPECT_EQ(sounds("tap button.mp3"), 0u);
    EXPECT_TRUE(s().log().find("replace").empty());
    EXPECT_EQ(JigsawDifficulty, 0);
    EXPECT_FALSE(m->tapParticle->isActive());
    EXPECT_TRUE(inputOn());

    s().tap(kCategory[1].x, kCategory[1].y);
    const double tapped = s().time();
    EXPECT_EQ(JigsawDifficulty, 2);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    EXPECT_TRUE(m->tapParticle->isActive());
    EXPECT_EQ(m->tapParticle->getPosition(), kCategory[1]);
    EXPECT_FALSE(inputOn());
    // The press pulse: 0.1 smaller after its 0.2 s wait and 0.3 s shrink.
    s().advance(0.5);
    EXPECT_NEAR(m->modeButtons[1]->getScaleX(), 0.9, 0.02);
    // A second tap before the scene changes is not heard.
    s().tap(kCategory[0].x, kCategory[0].y);
    // Category 1 is unlocked too, so the value stays 2 only because input is off.
    EXPECT_EQ(JigsawDifficulty, 2);
    s().advance(0.5);
    auto asked = replaces("Jigsaw_SubLevel");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(asked[0]->t - tapped, 1.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(asked[0]->str("transition"), "fade");
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
}

// ---- Level menu -------------------------------------------------------------------------------

TEST_F(JigsawMenuTest, BoxesStandInRowsOfFiveWithTheLastTwoUnderTheMiddle) {
    // Row and column come from the zero-based index: i = 7 is column 2 of row 1, at (390, 850 -
    // 170) = (390, 680). The last two boxes stand 70 to either side of the middle column at 390.
    bootWithStored({{"UnlockedJigsawCategory", 3}});
    Jigsaw_SubLevel* m = openLevels(1);
    EXPECT_EQ(JigsawLevel, 0);
    const float xs[5] = {110, 250, 390, 530, 670};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(m->levelBoxes[static_cast<std::size_t>(i)]->getPosition(), Vec2(xs[i % 5], 850.0f - 170.0f * static_cast<float>(i / 5)))
            << i + 1;
    EXPECT_EQ(m->levelBoxes[20]->getPosition(), Vec2(330, 170));
    EXPECT_EQ(m->levelBoxes[21]->getPosition(), Vec2(470, 170));
    for (int i = 0; i < Jigsaw_SubLevel::kLevels; ++i) {
        const zel::Label* number = m->levelLabels[static_cast<std::size_t>(i)];
        const zel::Sprite* box = m->levelBoxes[static_cast<std::size_t>(i)];
        EXPECT_EQ(number->getParent(), box);
        EXPECT_EQ(number->getString(), std::to_string(i + 1));
        EXPECT_EQ(number->getFontFile(), "LuckiestGuy_3.ttf");
        EXPECT_EQ(number->getTextColor(), (zel::Color4B{135, 43, 23, 255}));
        EXPECT_EQ(number->getPosition(),
                  Vec2(box->getContentSize().width / 2, box->getContentSize().height / 2 - 10));
    }
    // Neighbouring boxes must not share a point, or one tap would choose two levels.
    const zel::Rect a = m->levelBoxes[0]->getBoundingBox(), b = m->levelBoxes[1]->getBoundingBox(),
                    below = m->levelBoxes[5]->getBoundingBox();
    // Zero-sized boxes would pass the overlap checks without proving anything, so the width is
    // checked first.
    EXPECT_GT(a.size.width, 0);
    EXPECT_FALSE(a.intersectsRect(b));
    EXPECT_FALSE(a.intersectsRect(below));
}

TEST_F(JigsawMenuTest, EachCategoryShowsItsOwnUnlockedCount) {
    struct Case {
        int category;
        int unlocked;
    };
    const Case cases[] = {{1, 1}, {2, 7}, {3, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // The counters of the other categories help to expose a mix-up. For category 2 with 7
        // open, reading the easy counter (22) would brighten box 8, and reading the hard one (1)
        // would dim box 2.
        bootWithStored({{"UnlockedJigsawCategory", 3},
                        {"UnlockedJigsawEasy", c.category == 1 ? c.unlocked : 22},
                        {"UnlockedJigsawNormal", c.category == 2 ? c.unlocked : 22},
                        {"UnlockedJigsawHard", c.category == 3 ? c.unlocked : 1}});
        Jigsaw_SubLevel* m = openLevels(c.category);
        for (int i = 0; i < Jigsaw_SubLevel::kLevels; ++i)
            EXPECT_EQ(m->levelBoxes[static_cast<std::size_t>(i)]->getOpacity(), i + 1 <= c.unlocked ? 255 : 130) << i + 1;
    }
}

// Seven levels are open, so box 7 is the last one that responds and box 8 the first that does not.
// The picture looked up at the end names both the normal category and level 7, so both choices
// must have reached the puzzle.
TEST_F(JigsawMenuTest, LockedBoxIsInertAndAnUnlockedOneOpensItsPuzzle) {
    bootWithStored({{"UnlockedJigsawCategory", 2}, {"UnlockedJigsawNormal", 7}});
    Jigsaw_SubLevel* m = openLevels(2);
    s().log().clear();
    const Vec2 eighth = m->levelBoxes[7]->getPosition(), seventh = m->levelBoxes[6]->getPosition();
    s().tap(eighth.x, eighth.y);
    s().advance(1.5);
    EXPECT_EQ(JigsawLevel, 0);
    EXPECT_EQ(sounds("tap button.mp3"), 0u);
    EXPECT_TRUE(s().log().find("replace").empty());
    EXPECT_TRUE(inputOn());

    s().tap(seventh.x, seventh.y);
    const double tapped = s().time();
    EXPECT_EQ(JigsawLevel, 7);
    EXPECT_EQ(m->tapParticle->getPosition(), seventh);
    EXPECT_TRUE(m->tapParticle->isActive());
    EXPECT_FALSE(inputOn());
    s().tap(eighth.x, eighth.y);
    EXPECT_EQ(JigsawLevel, 7);
    s().advance(1.0);
    auto asked = replaces("Jigsaw_Puzzle");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(asked[0]->t - tapped, 1.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(asked[0]->str("transition"), "fade");
    s().advance(1.0);
    EXPECT_EQ(s().sceneClass(), "Jigsaw_Puzzle");
    EXPECT_NE(s().findNode("normal_use_7_1.png"), nullptr);
}

// ---- Going back -------------------------------------------------------------------------------

TEST_F(JigsawMenuTest, BackKeyLeadsOneScreenBackButNotInTheFirstTwoSeconds) {
    bootWithStored({{"UnlockedJigsawCategory", 3}});
    openLevels(3);
    // Reaching this menu already played tap sounds, so the back key's silence is checked against
    // this count rather than zero.
    const std::size_t taps = sounds("tap button.mp3");
    // The level menu has been up for 1 s, its fade.
    s().backKey();
    s().advance(0.5);
    EXPECT_EQ(replaces("Jigsaw_Selection").size(), 1u) << "only the road forward so far";
    // This brings the menu to about 2.1 s, past the wait. The neighbouring key code is therefore
    // refused for what it is and not for being early.
    s().advance(0.6);
    s().key(zel::KeyCode::KEY_BACK + 1);
    EXPECT_EQ(replaces("Jigsaw_Selection").size(), 1u);
    s().backKey();
    auto asked = replaces("Jigsaw_Selection");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1]->str("transition"), "fade");
    EXPECT_EQ(sounds("tap button.mp3"), taps);  // the back key is silent
    s().advance(1.1);
    ASSERT_EQ(s().sceneClass(), "Jigsaw_Selection");

    // The category menu is new again, so its own two seconds must pass: 1.1 s and 1.0 s make 2.1
    // s.
    s().advance(1.0);
    s().backKey();
    s().advance(1.1);
    EXPECT_EQ(s().sceneClass(), "Minigame_Selection");
}

// Unlike the back key, the button already works 1 s after the menu was asked for, but the screen
// changes only 0.6 s after the tap.
TEST_F(JigsawMenuTest, BackButtonPulsesThenLeadsOneScreenBack) {
    struct Case {
        int depth;  // 1 category menu, 2 level menu
        const char* back;
    };
    for (const Case c : {Case{1, "Minigame_Selection"}, Case{2, "Jigsaw_Selection"}}) {
        SCOPED_TRACE(c.back);
        bootWithStored({{"UnlockedJigsawCategory", 1}});
        zel::Sprite* backBtn = c.depth == 1 ? openCategories()->backBtn : openLevels(1)->backBtn;
        // Clearing matters for the level menu, whose way in already logged a change to
        // Jigsaw_Selection; the count below must hold only the way back.
        s().log().clear();
        s().tap(kBack.x, kBack.y);
        const double tapped = s().time();
        EXPECT_EQ(sounds("tap button.mp3"), 1u);
        EXPECT_FALSE(inputOn());
        s().advance(0.3 - 1.0 / 60);
        EXPECT_NEAR(backBtn->getScaleX(), 1.1, 0.01);
        s().advance(0.3);
        auto asked = replaces(c.back);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NEAR(asked[0]->t - tapped, 0.6, 1.0 / 60 + 1e-6);
        s().advance(1.1);
        EXPECT_EQ(s().sceneClass(), c.back);
    }
}

TEST_F(JigsawMenuTest, CategoryBackButtonHopsEveryThreeSeconds) {
    boot();
    Jigsaw_Selection* m = openCategories();
    const float restY = 959;
    // The loop: 2.5 s still, then two 10-unit hops within 0.5 s.
    s().advance(2.5 + 0.125 - (s().time() - created_));
    // Subtracting the menu's age above lands on 2.625 s after it was asked for. Each hop lasts
    // 0.25 s, so 0.125 s into the first one is its top.
    EXPECT_NEAR(m->backBtn->getPositionY(), restY + 10, 0.5);
    // Moves on to 3.1 s, when the loop has started again with its pause; the next check, at 4.1 s,
    // still falls within it.
    s().advance(0.475);
    EXPECT_NEAR(m->backBtn->getPositionY(), restY, 1e-3);
    s().advance(1.0);
    EXPECT_NEAR(m->backBtn->getPositionY(), restY, 1e-3);
}
