// The mini-game menu, reached from the title screen's mini-game button as a child reaches it.
#include "harness.h"

#include "app/screen.h"
#include "engine/director.h"
#include "menus/Minigame_Selection.h"

#include <string>

using testing_support::GameTest;
namespace points = testing_support::points;
using zel::Vec2;

namespace {
constexpr float kNextX = 699, kPrevX = 69, kArrowY = 561, kPicX = 384, kPicY = 556;
}

// Each test starts with openMenu(), which walks in from a fresh boot, and then steers by taps and
// simulated time. Game numbers run from 1 to 3 and match both `selected` and the index into
// gamePics.
class MinigameMenuTest : public GameTest {
protected:
    // The pointer returned belongs to the running scene, so a test that calls this again, or
    // leaves the menu, must use the new pointer and drop the old one.
    Minigame_Selection* openMenu() {
        boot();
        walkToTheMinigames();
        EXPECT_EQ(s().sceneClass(), "Minigame_Selection");
        EXPECT_TRUE(inputOn());
        return menu();
    }
    // The menu is expected to be the scene's first child. The cast gives null when another screen
    // is running, which is why openMenu() checks the scene class first.
    Minigame_Selection* menu() { return dynamic_cast<Minigame_Selection*>(s().scene()->getChildren().front()); }
    float scaleOf(int k) { return menu()->gamePics[static_cast<std::size_t>(k)]->getScaleX(); }
    bool inputOn() { return zel::Director::getInstance()->getEventDispatcher()->isEnabled(); }
    std::size_t replaces(const std::string& cls) { return s().log().count("replace", "class", cls); }
    // Flips right and waits for the flip to settle.
    void stepRight() {
        s().tap(kNextX, kArrowY);
        // 0.7 s outlasts the arrow's 0.6 s pulse, so the next tap on the same arrow is heard.
        s().advance(0.7);
    }
};

TEST_F(MinigameMenuTest, ArrowsStopAtBothEnds) {
    Minigame_Selection* m = openMenu();
    EXPECT_EQ(m->selected, 1);
    EXPECT_FLOAT_EQ(scaleOf(1), 1);
    EXPECT_FLOAT_EQ(scaleOf(2), 0);
    EXPECT_FLOAT_EQ(scaleOf(3), 0);
    // Opacity 150 marks an arrow that leads nowhere, and 255 one that can be used. The tap below
    // on the dimmed arrow must change neither the selection nor the sound count.
    EXPECT_EQ(m->arrowPrev->getOpacity(), 150);
    s().tap(kPrevX, kArrowY);
    EXPECT_EQ(m->selected, 1);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);  // the title screen's button only

    s().tap(kNextX, kArrowY);
    EXPECT_EQ(m->selected, 2);
    EXPECT_EQ(m->arrowPrev->getOpacity(), 255);
    EXPECT_FALSE(inputOn());
    s().advance(0.4);
    EXPECT_FLOAT_EQ(scaleOf(1), 0);
    EXPECT_FLOAT_EQ(scaleOf(2), 1);
    EXPECT_FLOAT_EQ(scaleOf(3), 0);
    // Input is back after 0.5 s, but the arrow still pulses until 0.6 s and ignores the tap.
    s().advance(0.12);
    EXPECT_TRUE(inputOn());
    s().tap(kNextX, kArrowY);
    EXPECT_EQ(m->selected, 2);
    // 0.4 + 0.12 + 0.1 = 0.62 s since the flip began, just past the pulse, so stepRight() starts
    // with a responsive arrow.
    s().advance(0.1);

    stepRight();
    EXPECT_EQ(m->selected, 3);
    EXPECT_EQ(m->arrowNext->getOpacity(), 150);
    stepRight();
    EXPECT_EQ(m->selected, 3);
    EXPECT_FLOAT_EQ(scaleOf(3), 1);

    s().tap(kPrevX, kArrowY);
    s().advance(0.7);
    s().tap(kPrevX, kArrowY);
    s().advance(0.7);
    EXPECT_EQ(m->selected, 1);
    EXPECT_EQ(m->arrowPrev->getOpacity(), 150);
    EXPECT_EQ(m->arrowNext->getOpacity(), 255);
}

TEST_F(MinigameMenuTest, TappingThePictureShownStartsThatGameAfterOneSecond) {
    struct Case {
        int game;
        const char* screen;
    };
    const Case cases[] = {{1, "Zelvora_fruit_ninja"}, {2, "Jigsaw_Selection"}, {3, "spot_the_difference"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Minigame_Selection* m = openMenu();
        // Game 1 needs no flip, game 2 one and game 3 two.
        for (int k = 1; k < c.game; ++k) stepRight();
        which_level_start = 5;  // left from an earlier round of spot the difference
        s().log().clear();
        // The very centre is where the shrunk pictures sit too: only the one shown answers.
        s().tap(kPicX, kPicY);
        const double tapped = s().time();
        EXPECT_EQ(WichMinigame, c.game);
        EXPECT_EQ(sounds("tap button.mp3"), 1u);
        EXPECT_TRUE(m->tapParticle->isActive());
        EXPECT_EQ(m->tapParticle->getPosition(), Vec2(kPicX, kPicY));
        EXPECT_FALSE(inputOn());

        s().advance(1.0);
        auto asked = s().log().find("replace", "class", c.screen);
        ASSERT_EQ(asked.size(), 1u);
        // Time moves in frames of 1/60 s, so the request may come one frame off the full second.
        // The small extra term absorbs rounding.
        EXPECT_NEAR(asked[0]->t - tapped, 1.0, 1.0 / 60 + 1e-6);
        EXPECT_EQ(asked[0]->str("transition"), "fade");
        // Only spot the difference goes back to level 1. The other two games must leave the stored
        // 5 alone.
        EXPECT_EQ(which_level_start, c.game == 3 ? 1 : 5);
        // A screen that is not registered cannot be shown, so for it the request alone is checked.
        if (game::isScreenRegistered(c.screen)) {
            s().advance(1.0);
            auto shown = s().log().find("scene", "class", c.screen);
            ASSERT_EQ(shown.size(), 1u);
            // One second of waiting plus one second of fade puts the new scene 2 s after the tap.
            EXPECT_NEAR(shown[0]->t - tapped, 2.0, 1.0 / 60 + 1e-6);
        }
    }
}

TEST_F(MinigameMenuTest, HomeAndBackLeadToTheLevelMap) {
    Minigame_Selection* m = openMenu();
    s().tap(65, 959);
    // One sound comes from the title screen's button and one from home.
    EXPECT_EQ(sounds("tap button.mp3"), 2u);
    EXPECT_FALSE(inputOn());
    s().advance(0.3);
    EXPECT_NEAR(m->homeBtn->getScaleX(), 1.1f, 0.01f);
    s().advance(0.3);
    EXPECT_EQ(replaces("Level_Screen"), 1u);
    s().advance(1.0);
    EXPECT_EQ(s().sceneClass(), "Level_Screen");

    openMenu();
    s().advance(1.0);  // key handling starts 2 s after the menu was made
    s().backKey();
    // The count is 1 again, not 2, because the second openMenu() began with a new boot.
    EXPECT_EQ(replaces("Level_Screen"), 1u);
    s().advance(1.0);
    EXPECT_EQ(s().sceneClass(), "Level_Screen");
}
