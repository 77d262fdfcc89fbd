// The level map, played through taps on its pictures, arrows and home button and the back key.
#include "harness.h"

#include "app/screen.h"
#include "engine/director.h"
#include "menus/Level_Screen.h"

#include <string>

using testing_support::GameTest;
using zel::Vec2;

namespace {
// Design-space places. The shown picture sits at x 384; in these tests higher levels wait at 1158
// on the right and lower ones at -1158 on the left.
constexpr float kNextX = 721, kPrevX = 48, kRowY = 512, kCentreX = 384;
// The store key that opens a level, so key(4) is "Level_4_open".
std::string key(int level) { return "Level_" + std::to_string(level) + "_open"; }
} // namespace

// Each openMap boots again, so pointers taken from an earlier map must be fetched anew, as the
// tests do by assigning m again.
class LevelMapTest : public GameTest {
protected:
    // A new process whose earlier runs unlocked levels 1..unlocked, arriving at the map (as from
    // the ad loading screen) showing `level`, after its entrance and the 2 s before the back key.
    Level_Screen* openMap(int level, int unlocked = 1) {
        boot();
        // Starts at 2 because level 1 is open without a key. The keys go in after the boot and
        // before the map is built.
        for (int k = 2; k <= unlocked; ++k) store().setBoolForKey(key(k), true);
        s().advance(1.0);
        // Set before the screen is created, since the map chooses its centre picture from this
        // global.
        isWhichLevel = level;
        game::replaceWithScreen("Level_Screen", zel::Transition::fade(1.0f));
        s().frames(1);
        s().advance(2.1);
        return map();
    }
    // Holds only while the map is the current scene; on another scene the cast gives null, and
    // pic() would dereference it.
    Level_Screen* map() { return dynamic_cast<Level_Screen*>(s().scene()->getChildren().front()); }
    // Indexed by level number, 1 to 8, not from zero.
    zel::Sprite* pic(int k) { return map()->levelPics[static_cast<std::size_t>(k)]; }
    std::size_t replaces(const std::string& cls) { return s().log().count("replace", "class", cls); }
    bool inputOn() { return zel::Director::getInstance()->getEventDispatcher()->isEnabled(); }
};

TEST_F(LevelMapTest, FreshInstallShowsLevelOneWithTheLeftArrowDimmedAndDead) {
    WichMinigame = 2;  // left over from a mini-game
    Level_Screen* m = openMap(1);
    EXPECT_EQ(WichMinigame, 0);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(pic(k)->getOpacity(), k == 1 ? 255 : 160);
        EXPECT_EQ(pic(k)->getPosition(), Vec2(k == 1 ? kCentreX : 1158, kRowY));
    }
    // An arrow that is dead when the map is built has opacity 180; one that a tap brings to its
    // end gets 150 instead.
    EXPECT_EQ(m->arrowPrev->getOpacity(), 180);
    EXPECT_TRUE(m->arrowPrev->isFlippedX());
    EXPECT_EQ(m->arrowNext->getOpacity(), 255);
    EXPECT_EQ(m->arrowNext->getPosition(), Vec2(kNextX, kRowY));
    EXPECT_EQ(m->arrowPrev->getPosition(), Vec2(kPrevX, kRowY));
    EXPECT_FLOAT_EQ(m->homeBtn->getScaleY(), 0.8f);
    EXPECT_FALSE(m->tapParticle->isActive());

    // Cleared so that the sound count below covers this tap alone.
    s().log().clear();
    s().tap(kPrevX, kRowY);
    s().advance(1.0);
    EXPECT_EQ(isWhichLevel, 1);
    EXPECT_EQ(s().log().count("sound"), 0u);
    EXPECT_EQ(pic(1)->getPosition(), Vec2(kCentreX, kRowY));
}

TEST_F(LevelMapTest, ArrowsFlipThePicturesAndDimAtBothEnds) {
    Level_Screen* m = openMap(2, 3);
    EXPECT_EQ(pic(1)->getPosition(), Vec2(-1158, kRowY));

    s().tap(kPrevX, kRowY);
    // The level changes at the tap itself, while the pictures are still moving; their places are
    // checked a second later.
    EXPECT_EQ(isWhichLevel, 1);
    EXPECT_EQ(m->arrowPrev->getOpacity(), 150);
    EXPECT_EQ(m->arrowNext->getOpacity(), 255);
    EXPECT_FALSE(inputOn());
    s().advance(1.0);
    EXPECT_EQ(pic(1)->getPosition(), Vec2(kCentreX, kRowY));
    EXPECT_EQ(pic(2)->getPosition(), Vec2(1158, kRowY));
    // The reaction turns and scales the arrow, so it must end exactly at rest or repeated taps
    // would add up.
    EXPECT_FLOAT_EQ(m->arrowPrev->getRotation(), 0);
    EXPECT_FLOAT_EQ(m->arrowPrev->getScaleX(), 1);

    s().tap(kNextX, kRowY);
    EXPECT_EQ(isWhichLevel, 2);
    EXPECT_EQ(m->arrowPrev->getOpacity(), 255);
    EXPECT_EQ(sounds("tap button.mp3"), 2u);

    // The far end: level 7 to 8 dims the right arrow to 150, and it does nothing more.
    m = openMap(7, 8);
    s().tap(kNextX, kRowY);
    EXPECT_EQ(isWhichLevel, 8);
    EXPECT_EQ(m->arrowNext->getOpacity(), 150);
    s().advance(1.0);
    s().tap(kNextX, kRowY);
    s().advance(1.0);
    EXPECT_EQ(isWhichLevel, 8);
    EXPECT_EQ(pic(8)->getPosition(), Vec2(kCentreX, kRowY));

    // Built at the last level, the right arrow has the 180 of a fresh map, not the 150 left by a
    // tap.
    m = openMap(8, 8);
    EXPECT_EQ(m->arrowNext->getOpacity(), 180);
    EXPECT_EQ(m->arrowPrev->getOpacity(), 255);
}

TEST_F(LevelMapTest, ASecondArrowTapDuringTheReactionIsIgnored) {
    // Only level 1 is open, yet the arrow still moves on to 2 and 3: locked levels can be looked
    // at, just not entered.
    Level_Screen* m = openMap(1, 1);
    s().tap(kNextX, kRowY);
    s().advance(0.3);
    EXPECT_NE(m->arrowNext->getRotation(), 0);  // turning
    s().tap(kNextX, kRowY);
    EXPECT_EQ(isWhichLevel, 2);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    // Input returns after 0.8 s, when the 0.7 s reaction is over.
    s().advance(0.5);
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(m->arrowNext->getNumberOfRunningActions(), 0);
    s().tap(kNextX, kRowY);
    EXPECT_EQ(isWhichLevel, 3);
}

TEST_F(LevelMapTest, ALockedPictureDoesNothingAtAll) {
    openMap(1, 1);
    s().tap(kNextX, kRowY);
    s().advance(1.0);
    // Asserted first, because a tap that missed the locked picture would also do nothing and the
    // checks below would prove nothing.
    ASSERT_EQ(pic(2)->getPosition(), Vec2(kCentreX, kRowY));
    s().log().clear();
    s().tap(kCentreX, kRowY);
    s().advance(1.0);
    EXPECT_EQ(s().log().count("sound"), 0u);
    EXPECT_EQ(s().log().count("store"), 0u);
    EXPECT_EQ(s().log().count("replace"), 0u);
    EXPECT_EQ(isWhichLevel, 2);
    // Entering level 2 would have opened level 3, so this key must stay unset.
    EXPECT_FALSE(store().getBoolForKey(key(3)));
}

TEST_F(LevelMapTest, LockedPicturesCarryALockAndOpenOnesNone) {
    openMap(1, 3);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        bool locked = false;
        for (zel::Node* child : pic(k)->getChildren()) locked = locked || child->displayedFile() == "LS_Lock.png";
        // With three levels open, pictures 1 to 3 have no lock child and 4 to 8 have one.
        EXPECT_EQ(locked, k > 3);
    }
}

TEST_F(LevelMapTest, EnteringALevelUnlocksTheNextOneAndPlaysItsVideo) {
    Level_Screen* m = openMap(3, 3);
    s().log().clear();
    s().tap(kCentreX, kRowY);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    EXPECT_EQ(sounds("tool_particle.mp3"), 1u);
    EXPECT_TRUE(m->tapParticle->isActive());
    EXPECT_EQ(m->tapParticle->getPosition(), Vec2(kCentreX, kRowY));
    EXPECT_TRUE(store().getBoolForKey(key(4)));
    // Exactly two store records in this order: the key for level 4, then the flush. Both come with
    // the tap, before the scene is replaced, so the unlock doesn't depend on the video being
    // watched.
    const auto writes = s().log().find("store");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0]->str("key"), key(4));
    EXPECT_TRUE(writes[1]->flag("flush"));
    EXPECT_FALSE(inputOn());
    // The global keeps the level being played; only the store knows that level 4 is open.
    EXPECT_EQ(isWhichLevel, 3);

    s().advance(0.2);
    // The picture shrinks towards 0.9 first, and the replacement is asked for between 0.2 and 0.4
    // s after the tap. The tolerance allows for frame steps.
    EXPECT_NEAR(pic(3)->getScaleX(), 0.9f, 0.02f);
    EXPECT_EQ(replaces("Video_View"), 0u);
    s().advance(0.2);
    ASSERT_EQ(replaces("Video_View"), 1u);
    EXPECT_EQ(s().log().find("replace", "class", "Video_View")[0]->str("transition"), "fade");
    s().advance(1.0);
    EXPECT_EQ(s().sceneClass(), "Video_View");
    EXPECT_EQ(s().log().count("video", "file", "Makeover.mp4"), 1u);
}

TEST_F(LevelMapTest, HomeButtonAndBackKeyLeadToTheTitleScreen) {
    Level_Screen* m = openMap(1);
    s().tap(65, 959);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    EXPECT_FALSE(inputOn());
    s().advance(0.2);
    // The button rests at 0.8 and is pressed in to 0.7 before the scene changes.
    EXPECT_NEAR(m->homeBtn->getScaleY(), 0.7f, 0.01f);
    s().advance(0.2);
    EXPECT_EQ(replaces("Main_Screen"), 2u);  // launch, then home
    s().advance(1.0);
    EXPECT_EQ(s().sceneClass(), "Main_Screen");

    // The new boot starts a new log, so the count of 2 below is again the launch plus one way
    // home.
    m = openMap(1);
    s().backKey();
    EXPECT_FALSE(m->isKeyboardEnabled());
    EXPECT_FALSE(inputOn());
    // The back key asks for the title screen at once, without the button's press animation.
    EXPECT_EQ(replaces("Main_Screen"), 2u);
    // The last record is the one from the back key; the first belongs to the launch.
    EXPECT_EQ(s().log().find("replace", "class", "Main_Screen").back()->number("duration"), 1.0);
}

TEST_F(LevelMapTest, ALevelFromOutsideTheRangeShowsTheNearestPicture) {
    Level_Screen* m = openMap(9, 8);
    // The level is clamped in the global too, not just in the picture shown. That is why the left
    // arrow below leads from 8 to 7; counting from 9 it would only reach 8.
    EXPECT_EQ(isWhichLevel, 8);
    EXPECT_EQ(pic(8)->getPosition(), Vec2(kCentreX, kRowY));
    EXPECT_EQ(m->arrowNext->getOpacity(), 180);
    s().tap(kPrevX, kRowY);
    EXPECT_EQ(isWhichLevel, 7);
    s().advance(1.0);
    EXPECT_EQ(pic(7)->getPosition(), Vec2(kCentreX, kRowY));
}
