// The firecrackers (story level 7): the scene as built, the sparkler that follows any touch, lit
// once a turn at the lamp and touched to the fuse, each cracker going off with its sound and its
// reset, the rocket's scroll into the sky above, a sparkler burning out, the stand-in skeletons,
// and a whole visit from the level map to leaving through the panel.
#include "harness.h"

#include "activities/crackers/Crackers_View.h"
#include "app/Hand_Indication.h"
#include "app/screen.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/skeleton.h"
#include "menus/setting_panel.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using testing_support::GameTest;
using zel::Vec2;

namespace {

constexpr double kFrame = 1.0 / 60;

bool touchOn() { return zel::Director::getInstance()->getEventDispatcher()->isEnabled(); }

// Skeletons that carry every name the screen might ask for, so the node's animation tells which
// one it was given; nothing is drawn from them. The tests run on the manifest's image sizes.
void writeSkeletonFixtures(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const char* const stems[] = {"Bomb", "Chekedi", "Tree", "Rocket", "Fuljhadi_Crackers", "dressup_use_diva_anim_2"};
    for (const char* stem : stems) {
        std::ofstream(dir / (std::string(stem) + ".json"))
            << R"({"format": "zelvora-skeleton", "version": 1, "name": ")" << stem << R"(",
                  "bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}], "attachments": [],
                  "animations": {"Defolt": {"duration": 0.1}, "defolt": {"duration": 0.1},
                                 "Animation": {"duration": 2.0}}})";
        std::ofstream(dir / (std::string(stem) + ".atlas"))
            << R"({"format": "zelvora-atlas", "version": 1,
                  "pages": [{"image": "fixture_page.png", "width": 4, "height": 4, "regions": []}]})";
    }
}

} // namespace

class CrackersTest : public GameTest {
protected:
    // The screen entered straight from the title screen; returns once its 1 s fade and its 1 s
    // input delay are over.
    Crackers_View* open() {
        boot();
        const auto fixtures = dir_ / "skeletons";
        writeSkeletonFixtures(fixtures);
        zel::Assets::instance().addSearchPath(fixtures);
        s().advance(1.0);
        isWhichLevel = 7;
        game::replaceWithScreen("Crackers_View", zel::Transition::fade(1.0f));
        s().frames(1);
        created_ = s().time();
        c = dynamic_cast<Crackers_View*>(s().scene()->getChildren().front());
        EXPECT_NE(c, nullptr);
        return c;
    }
    void settle() { s().advance(1.05); }
    // Runs frames up to the one at game time `t`, or the one before it.
    void runTo(double t) { s().frames(static_cast<int>(std::lround((t - s().time()) * 60))); }
    void runToJustBefore(double t) { s().frames(static_cast<int>(std::lround((t - s().time()) * 60)) - 1); }

    // Where the sparkler's burning tip is, relative to the sparkler's own position (the tip creeps
    // down the stick while it burns).
    Vec2 tipOffset() const {
        const Vec2 tip = c->convertToNodeSpace(c->sparkler->convertToWorldSpace(c->tip_marker->getPosition()));
        return tip - c->sparkler->getPosition();
    }
    // The finger that puts the tip on `target`: the sparkler hangs at the touch less (160, 70). A
    // finger cannot leave the screen, so low targets are reached from its bottom edge, which the
    // fuse areas allow for.
    Vec2 fingerFor(Vec2 target) const {
        Vec2 f = target - tipOffset() + Vec2(160, 70);
        f.y = std::max(f.y, 2.0f);
        return f;
    }
    // A press anywhere, one move that carries the tip onto `target` and a release there; returns
    // the time of the frame that delivered the move.
    double touchTipTo(Vec2 target, Vec2 from = {600, 700}) {
        const Vec2 finger = fingerFor(target);
        s().press(from.x, from.y);
        s().move(finger.x, finger.y);
        const double movedAt = s().time();
        s().release(finger.x, finger.y);
        return movedAt;
    }
    void tapButton(int n) {
        const zel::Rect box = game::Session::screenBox(c->cracker_buttons[n - 1]);
        ASSERT_GT(box.getMidX(), 0) << "button " << n << " is off screen";
        ASSERT_LT(box.getMidX(), 768) << "button " << n << " is off screen";
        s().tap(box.getMidX(), box.getMidY());
    }
    // A pick, until the sparkler has slid in.
    void pick(int n) {
        tapButton(n);
        s().advance(3.4);
    }
    // Lit at the lamp; returns the time of lighting.
    double light() {
        const double at = touchTipTo(Crackers_View::kFlame);
        s().advance(0.6);
        return at;
    }
    // Touched to the current fuse; returns the time of firing.
    double fire(int n) { return touchTipTo(Crackers_View::fusePosition(n)); }

    const zel::LogRecord* firstSound(const std::string& file) const {
        auto found = zel::EventLog::instance().find("sound", "file", file);
        return found.empty() ? nullptr : found.front();
    }
    std::vector<double> stopAllTimes() const {
        std::vector<double> out;
        for (const auto* r : zel::EventLog::instance().find("sound_stop_all")) out.push_back(r->t);
        return out;
    }
    bool stopped(std::int64_t id) const {
        for (const auto* r : zel::EventLog::instance().find("sound_stop"))
            if (r->integer("id") == id) return true;
        return false;
    }
    zel::SkeletonAnimation* cracker(int n) const { return c->crackers[n - 1]; }

    Crackers_View* c = nullptr;
    double created_ = 0;
};

// ---- The scene as built -----------------------------------------------------------------------

TEST_F(CrackersTest, BuildsTheSceneInItsOrderWithPanelAndHandOnTop) {
    open();
    EXPECT_EQ(s().sceneClass(), "Crackers_View");
    EXPECT_EQ(Crackers_setting, c->panel);
    EXPECT_EQ(CV_Hint, c->hand);
    ASSERT_NE(c->panel, nullptr);
    ASSERT_NE(c->hand, nullptr);
    EXPECT_EQ(c->panel->getLocalZOrder(), 1000);
    EXPECT_EQ(c->hand->getLocalZOrder(), 1000);

    // Everything else at z 0, in the order it is drawn.
    std::vector<zel::Node*> drawn;
    for (zel::Node* n : c->getChildren())
        if (n->getLocalZOrder() == 0) drawn.push_back(n);
    std::vector<std::string> files;
    for (zel::Node* n : drawn) files.push_back(n->displayedFile());
    ASSERT_EQ(drawn.size(), 20u);
    const std::vector<std::string> backdrop = {"CrackerView_Sky.png", "CrackerView_Sky.png", "CrackerView_Bg.png", "Dori.png",
                                               "Bulbs.png", "TreeLight_1.png", "TreeLight_2.png"};
    for (std::size_t i = 0; i < backdrop.size(); ++i) EXPECT_EQ(files[i], backdrop[i]) << i;
    const std::vector<zel::Node*> rest = {c->lamp, cracker(3), cracker(2), cracker(1), cracker(4), c->bottle, c->sparkler,
                                          c->fuse_area, c->flame_area, c->cracker_buttons[0], c->cracker_buttons[1],
                                          c->cracker_buttons[2], c->cracker_buttons[3]};
    for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(drawn[backdrop.size() + i], rest[i]) << backdrop.size() + i;

    EXPECT_EQ(c->sky->getPosition(), Vec2(384, 512));
    EXPECT_EQ(c->sky_above->getPosition(), Vec2(384, 1536));
    EXPECT_TRUE(c->sky_above->isFlippedY());
    EXPECT_FALSE(c->sky->isFlippedY());
    EXPECT_EQ(c->bulbs->getNumberOfRunningActions(), 1);

    struct Cracker {
        const char* skeleton;
        Vec2 position;
        float scale;
    };
    const Cracker table[4] = {{"Bomb.json", {173, 179}, 0.5f},
                              {"Chekedi.json", {55, 157}, 1.0f},
                              {"Tree.json", {327, 303}, 0.5f},
                              {"Rocket.json", {293, 434}, 0.5f}};
    for (int n = 1; n <= 4; ++n) {
        zel::SkeletonAnimation* k = cracker(n);
        EXPECT_EQ(k->skeletonFile(), table[n - 1].skeleton);
        EXPECT_EQ(k->getPosition(), table[n - 1].position) << n;
        EXPECT_FLOAT_EQ(k->getScaleX(), table[n - 1].scale) << n;
        EXPECT_FALSE(k->isVisible()) << n;
        EXPECT_EQ(k->animationName(), "Defolt") << n;
        EXPECT_FALSE(k->isLooping()) << n;

        zel::Sprite* b = c->cracker_buttons[n - 1];
        EXPECT_EQ(b->displayedFile(), "btnCracker" + std::to_string(n) + ".png");
        EXPECT_EQ(b->getTag(), n);
        EXPECT_EQ(b->getPosition(), Crackers_View::buttonHome(n));
    }
    EXPECT_FALSE(c->bottle->isVisible());
    EXPECT_EQ(c->bottle->getPosition(), Vec2(374, 412));

    EXPECT_EQ(c->sparkler->skeletonFile(), "Fuljhadi_Crackers.json");
    EXPECT_EQ(c->sparkler->getPosition(), Vec2(900, 303)) << "waits off-screen right";
    EXPECT_EQ(c->sparkler->animationName(), "Defolt");
    EXPECT_EQ(c->tip_marker->getParent(), c->sparkler);
    EXPECT_EQ(c->tip_marker->getPosition(), Vec2(95, 430));
    EXPECT_FALSE(c->tip_marker->isVisible());
    EXPECT_EQ(c->lamp->skeletonFile(), "dressup_use_diva_anim_2.json");
    EXPECT_EQ(c->lamp->getPosition(), Vec2(63, 408));
    EXPECT_EQ(c->lamp->animationName(), "Animation");
    EXPECT_TRUE(c->lamp->isLooping());

    EXPECT_EQ(c->flame_area->getPosition(), Vec2(75, 467));
    EXPECT_FLOAT_EQ(c->flame_area->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(c->flame_area->getScaleY(), 1.3f);
    EXPECT_EQ(c->fuse_area->getPosition(), Vec2(382, 403));
    EXPECT_FALSE(c->flame_area->isVisible());
    EXPECT_FALSE(c->fuse_area->isVisible());
    EXPECT_EQ(c->current_cracker, 0);

    // The hand blinks on the bomb's button once the first second is over.
    EXPECT_EQ(c->hand->hand->getPosition(), Crackers_View::buttonHome(1));
    EXPECT_FLOAT_EQ(c->hand->hand->getRotation(), -30);
    EXPECT_TRUE(c->isScheduled("Touch_Enable")) << "no touches while the scene comes in";
    s().advance(1.0);
    EXPECT_TRUE(touchOn());
    s().advance(0.6);
    EXPECT_GT(c->hand->hand->getOpacity(), 0);
}

TEST_F(CrackersTest, TheBackKeyIsThePanelsOwn) {
    open();
    s().advance(2.1);
    const std::size_t replaces = s().log().count("replace");
    s().backKey();
    s().advance(0.5);
    EXPECT_TRUE(isExitPopupVisible) << "the panel answers the back key";
    EXPECT_EQ(s().log().count("replace"), replaces) << "the layer itself does not leave";
}

// ---- The sparkler -----------------------------------------------------------------------------

TEST_F(CrackersTest, ATouchAnywhereDragsTheSparklerAndReleasingLeavesItWhereItIs) {
    open();
    settle();
    s().press(700, 900);  // nowhere near the sparkler, which waits off-screen
    EXPECT_TRUE(c->sparkler_held);
    EXPECT_EQ(c->sparkler->getPosition(), Vec2(900, 303)) << "a press alone does not move it";
    s().move(500, 600);
    EXPECT_EQ(c->sparkler->getPosition(), Vec2(340, 530));
    s().move(420, 640);
    EXPECT_EQ(c->sparkler->getPosition(), Vec2(260, 570));
    s().release(420, 640);
    EXPECT_FALSE(c->sparkler_held);
    s().advance(2.0);
    EXPECT_EQ(c->sparkler->getPosition(), Vec2(260, 570));
    EXPECT_EQ(c->current_cracker, 0) << "a drag is not a pick";

    // A finger that merely moves after the release does nothing.
    s().move(100, 100);
    EXPECT_EQ(c->sparkler->getPosition(), Vec2(260, 570));
}

TEST_F(CrackersTest, TheLampLightsTheSparklerOnceATurnAndTheHandPointsToTheFuse) {
    open();
    settle();
    const Vec2 finger = fingerFor(Crackers_View::kFlame);
    s().press(600, 700);
    s().move(finger.x, finger.y);
    const double litAt = s().time();
    const Vec2 litAtPlace = c->sparkler->getPosition();
    const auto* crackle = firstSound("fulzadi.mp3");
    ASSERT_NE(crackle, nullptr);
    EXPECT_DOUBLE_EQ(crackle->t, litAt);
    EXPECT_TRUE(crackle->flag("loop"));
    EXPECT_EQ(c->sparkler_sound_id, static_cast<unsigned>(crackle->integer("id")));
    EXPECT_EQ(c->sparkler->animationName(), "Animation");
    EXPECT_FALSE(c->sparkler->isLooping());
    EXPECT_EQ(c->flame_area->getPosition(), Crackers_View::kUsedArea);
    EXPECT_EQ(c->tip_marker->getNumberOfRunningActions(), 1);
    EXPECT_TRUE(c->isScheduled("buttonReset"));
    EXPECT_EQ(c->hand_shown, 1);
    // The hand starts from the tip marker's own position value towards the fuse area.
    EXPECT_EQ(c->hand->hand->getPosition(), Crackers_View::kTipStart);
    EXPECT_FLOAT_EQ(c->hand->hand->getRotation(), -30);
    EXPECT_GT(c->hand->hand->getNumberOfRunningActions(), 0);

    // For half a second the finger is not heard; then the same finger drags on.
    s().move(finger.x + 40, finger.y + 40);
    EXPECT_EQ(c->sparkler->getPosition(), litAtPlace);
    runTo(litAt + 0.5);
    EXPECT_TRUE(touchOn());
    s().move(finger.x + 40, finger.y + 40);
    EXPECT_EQ(c->sparkler->getPosition(), litAtPlace + Vec2(40, 40));
    EXPECT_EQ(c->hand_shown, 0) << "a move of the held sparkler takes the hand away";

    // Over the flame a second time: no second lighting.
    s().move(finger.x, finger.y);
    s().release(finger.x, finger.y);
    s().advance(0.6);
    EXPECT_EQ(s().log().count("sound", "file", "fulzadi.mp3"), 1u);
}

TEST_F(CrackersTest, TouchingTheFuseBeforeAPickOnlySendsTheSparklerAway) {
    open();
    settle();
    const double litAt = light();
    const unsigned crackle = c->sparkler_sound_id;
    const double firedAt = touchTipTo(c->fuse_area->getPosition());
    EXPECT_FALSE(c->sparkler_held);
    EXPECT_EQ(c->fuse_area->getPosition(), Crackers_View::kUsedArea);
    s().advance(0.85);
    EXPECT_EQ(c->sparkler->getPosition(), Vec2(900, 303));
    EXPECT_TRUE(stopped(crackle)) << "the crackle stops once the sparkler has flown off";
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(cracker(n)->isVisible()) << n;
        EXPECT_EQ(cracker(n)->animationName(), "Defolt") << n;
    }
    for (const char* bang : {"Bommsound.mp3", "Chakedi.mp3", "Tree_firecracker.mp3", "Rocket_Cracker.mp3"})
        EXPECT_EQ(firstSound(bang), nullptr) << bang;
    // Nothing is left to watch: the buttons take touches again...
    EXPECT_TRUE(touchOn());
    EXPECT_LT(s().time(), firedAt + 1.0);
    // ...and the reset still comes from the burn-out timer set when it was lit.
    runToJustBefore(litAt + 18.0);
    EXPECT_TRUE(stopAllTimes().empty());
    s().frames(1);
    ASSERT_EQ(stopAllTimes().size(), 1u);
    EXPECT_NEAR(stopAllTimes().front(), litAt + 18.0, 1e-6);
}

// ---- The crackers -----------------------------------------------------------------------------

TEST_F(CrackersTest, APickSendsTheButtonsAwayAndReadiesTheSparklerTheCrackerAndTheHand) {
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("cracker " + std::to_string(n));
        open();
        settle();
        const double tapAt = s().time();
        tapButton(n);
        EXPECT_EQ(s().log().count("sound", "file", "tap button.mp3"), 1u);
        EXPECT_FALSE(touchOn());
        s().advance(0.35);
        EXPECT_EQ(c->current_cracker, n);
        EXPECT_FLOAT_EQ(c->cracker_buttons[n - 1]->getScaleX(), 1.0f) << "the press pulse is over";
        s().advance(1.0);
        // Everything is ready 1 s after the pick was recorded.
        EXPECT_TRUE(touchOn());
        for (int k = 1; k <= 4; ++k) {
            const Vec2 home = Crackers_View::buttonHome(k);
            EXPECT_EQ(c->cracker_buttons[k - 1]->getPosition(), Vec2(home.x + (home.x < 512 ? -150 : 150), home.y)) << k;
            EXPECT_EQ(cracker(k)->isVisible(), k == n) << k;
            EXPECT_EQ(cracker(k)->animationName(), "Defolt") << k;
        }
        EXPECT_EQ(c->bottle->isVisible(), n == Crackers_View::kRocket);
        EXPECT_EQ(c->fuse_area->getPosition(), Crackers_View::fusePosition(n));
        EXPECT_EQ(c->flame_area->getPosition(), Vec2(75, 467));
        EXPECT_EQ(c->hand_shown, 1);
        EXPECT_EQ(c->hand->hand->getPosition(), Crackers_View::fusePosition(n)) << "the hand starts at the fuse";
        // The sparkler slides in from the right.
        EXPECT_GT(c->sparkler->getPositionX(), 327);
        runTo(tapAt + 0.3 + 1.0 + 2.0 + 0.05);
        EXPECT_EQ(c->sparkler->getPosition(), Vec2(327, 303));
        EXPECT_EQ(c->sparkler->animationName(), "Defolt");
    }
}

TEST_F(CrackersTest, EachCrackerGoesOffWithItsSoundAndResetsAfterItsTime) {
    struct Case {
        int n;
        const char* sound;
        double soundAfter;
        bool loops;
        double resetAfter;
    };
    const Case cases[] = {
        {Crackers_View::kBomb, "Bommsound.mp3", 1.0, false, 2.0},
        {Crackers_View::kWheel, "Chakedi.mp3", 0.0, true, 8.0},
        {Crackers_View::kTree, "Tree_firecracker.mp3", 0.0, false, 6.0},
        {Crackers_View::kRocket, "Rocket_Cracker.mp3", 0.0, false, 5.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("cracker ") + std::to_string(k.n));
        open();
        settle();
        pick(k.n);
        light();
        const unsigned crackle = c->sparkler_sound_id;
        const double firedAt = fire(k.n);
        EXPECT_FALSE(touchOn()) << "the cracker is watched, not touched";
        EXPECT_EQ(cracker(k.n)->animationName(), "Animation");
        EXPECT_FALSE(cracker(k.n)->isLooping());
        EXPECT_EQ(c->fuse_area->getPosition(), Crackers_View::kUsedArea);
        for (int other = 1; other <= 4; ++other)
            if (other != k.n) {
                EXPECT_NE(cracker(other)->animationName(), "Animation") << other;
            }

        s().advance(0.9);
        EXPECT_EQ(c->sparkler->getPosition(), Vec2(900, 303)) << "the sparkler flew off";
        EXPECT_TRUE(stopped(crackle));

        runToJustBefore(firedAt + k.resetAfter);
        const auto* bang = firstSound(k.sound);
        ASSERT_NE(bang, nullptr) << k.sound;
        EXPECT_NEAR(bang->t, firedAt + k.soundAfter, 1e-6) << k.sound;
        EXPECT_EQ(bang->flag("loop"), k.loops) << k.sound;
        EXPECT_EQ(s().log().count("sound", "file", k.sound), 1u);
        EXPECT_TRUE(stopAllTimes().empty()) << "nothing is cut short before the reset";
        EXPECT_FALSE(touchOn());

        s().frames(1);
        ASSERT_EQ(stopAllTimes().size(), 1u);
        EXPECT_NEAR(stopAllTimes().front(), firedAt + k.resetAfter, 1e-6) << "the reset stops the crackle too";
        EXPECT_TRUE(touchOn());
        for (int other = 1; other <= 4; ++other) {
            EXPECT_EQ(cracker(other)->animationName(), "defolt") << other;
            EXPECT_FALSE(cracker(other)->isLooping()) << other;
        }
        EXPECT_EQ(c->getPosition(), Vec2(0, 0));
        EXPECT_EQ(cracker(Crackers_View::kRocket)->getPosition(), Vec2(293, 434));
        s().advance(0.35);
        for (int b = 1; b <= 4; ++b) EXPECT_EQ(c->cracker_buttons[b - 1]->getPosition(), Crackers_View::buttonHome(b)) << b;
        EXPECT_FALSE(c->isScheduled("buttonReset"));
    }
}

TEST_F(CrackersTest, TheRocketScrollsIntoTheSkyAboveWithThePanelInViewAndComesBack) {
    open();
    settle();
    pick(Crackers_View::kRocket);
    light();
    const zel::Rect settingsBefore = game::Session::screenBox(c->panel->settingBtn);
    const double firedAt = fire(Crackers_View::kRocket);
    auto at = [&](double t) { runTo(firedAt + t); };
    auto settingsDrift = [&] {
        const zel::Rect now = game::Session::screenBox(c->panel->settingBtn);
        return std::abs(now.getMidY() - settingsBefore.getMidY());
    };

    at(0.5 - kFrame);
    EXPECT_EQ(c->getPosition(), Vec2(0, 0)) << "the scroll waits half a second";
    at(2.25);
    EXPECT_NEAR(c->getPositionY(), -800 * 1.75 / 3.5, 2);
    EXPECT_GT(cracker(Crackers_View::kRocket)->getPositionY(), 434 + 400);
    EXPECT_LT(settingsDrift(), 25) << "the panel keeps to the screen while the scene scrolls";
    at(4.0 + kFrame);
    EXPECT_FLOAT_EQ(c->getPositionY(), -800);
    EXPECT_FLOAT_EQ(cracker(Crackers_View::kRocket)->getPositionY(), 434 + 1024);
    EXPECT_LT(settingsDrift(), 1);
    // The flipped sky fills the top of the screen, the ground has sunk out of sight.
    const zel::Rect above = game::Session::screenBox(c->sky_above);
    EXPECT_LE(above.getMinY(), 300);
    EXPECT_GE(above.getMaxY(), 1024);
    EXPECT_LT(game::Session::screenBox(c->cracker_buttons[0]).getMaxY(), 0);

    at(4.9 + 2 * kFrame);
    EXPECT_GT(settingsDrift(), 700) << "the panel snaps back just before the reset";
    at(5.0 + kFrame);
    EXPECT_EQ(c->getPosition(), Vec2(0, 0));
    EXPECT_LT(settingsDrift(), 1);
    EXPECT_EQ(cracker(Crackers_View::kRocket)->getPosition(), Vec2(293, 434));
}

TEST_F(CrackersTest, ASparklerThatNeverReachesTheFuseBurnsOutAndTheTurnResets) {
    open();
    settle();
    pick(Crackers_View::kBomb);
    const double litAt = light();
    const unsigned crackle = c->sparkler_sound_id;
    runToJustBefore(litAt + 17.0);
    EXPECT_FALSE(stopped(crackle));
    s().frames(1);
    EXPECT_TRUE(stopped(crackle)) << "burnt down to the handle";
    s().advance(0.85);
    EXPECT_EQ(c->tip_marker->getNumberOfRunningActions(), 0) << "burnt out: the fuse no longer takes it";
    EXPECT_EQ(cracker(Crackers_View::kBomb)->animationName(), "Defolt");

    runTo(litAt + 18.0);
    ASSERT_EQ(stopAllTimes().size(), 1u);
    EXPECT_NEAR(stopAllTimes().front(), litAt + 18.0, 1e-6);
    s().advance(0.35);
    for (int b = 1; b <= 4; ++b) EXPECT_EQ(c->cracker_buttons[b - 1]->getPosition(), Crackers_View::buttonHome(b)) << b;
    EXPECT_TRUE(touchOn());

    // The next turn starts afresh.
    pick(Crackers_View::kTree);
    EXPECT_EQ(c->flame_area->getPosition(), Vec2(75, 467));
    light();
    fire(Crackers_View::kTree);
    EXPECT_EQ(cracker(Crackers_View::kTree)->animationName(), "Animation");
}

// ---- The stand-in pack --------------------------------------------------------------------------

// The crackers start with "Defolt" and reset with "defolt", and the lookup does not fold case: the
// pack's skeletons carry both, and an "Animation" long enough for the reset that follows it.
TEST(CrackersPackTest, CrackerSkeletonsCarryBothUnlitNamesAndAnAnimationThatShowsMore) {
    const std::filesystem::path pack = std::filesystem::current_path() / "assets" / "pack";
    if (!std::filesystem::exists(pack / "Bomb.json")) GTEST_SKIP() << "no stand-in pack at " << pack;
    struct Case {
        const char* stem;
        float atLeast;  // seconds: the screen's reset time after lighting
        bool resets;
    };
    const Case cases[] = {{"Bomb", 2.0f, true}, {"Chekedi", 8.0f, true}, {"Tree", 6.0f, true},
                          {"Rocket", 4.0f, true}, {"Fuljhadi_Crackers", 17.0f, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stem);
        std::string error;
        auto data = zel::SkeletonData::load(pack / (std::string(k.stem) + ".json"), &error);
        ASSERT_TRUE(data) << error;
        ASSERT_TRUE(zel::AtlasData::load(pack / (std::string(k.stem) + ".atlas"), &error)) << error;
        const zel::AnimationData* unlit = data->findAnimation("Defolt");
        const zel::AnimationData* going = data->findAnimation("Animation");
        ASSERT_NE(unlit, nullptr);
        ASSERT_NE(going, nullptr);
        if (k.resets) {
            EXPECT_NE(data->findAnimation("defolt"), nullptr);
        }
        EXPECT_GE(going->duration, k.atLeast);
        // Going off shows an attachment that the unlit pose keeps out of sight (the bang, the
        // sparks, the flame).
        std::vector<std::string> hidden;
        for (const zel::SlotTimeline& st : unlit->slots)
            for (const zel::AttachmentKey& key : st.attachment)
                if (key.name.empty()) hidden.push_back(data->slots()[static_cast<std::size_t>(st.slot)].name);
        bool showsMore = false;
        for (const zel::SlotTimeline& st : going->slots)
            for (const zel::AttachmentKey& key : st.attachment)
                for (const std::string& h : hidden)
                    showsMore = showsMore || (!key.name.empty() && data->slots()[static_cast<std::size_t>(st.slot)].name == h);
        EXPECT_TRUE(showsMore);
    }
}

// ---- A whole visit ------------------------------------------------------------------------------

TEST_F(CrackersTest, AWholeVisitFromTheMapThroughTheFourCrackersOutThroughThePanel) {
    c = openStoryLevel<Crackers_View>(7);
    ASSERT_NE(c, nullptr);
    s().advance(1.1);
    const struct {
        int n;
        const char* sound;
        double reset;
    } turns[] = {{1, "Bommsound.mp3", 2.0}, {2, "Chakedi.mp3", 8.0}, {3, "Tree_firecracker.mp3", 6.0}, {4, "Rocket_Cracker.mp3", 5.0}};
    for (const auto& turn : turns) {
        SCOPED_TRACE("cracker " + std::to_string(turn.n));
        pick(turn.n);
        // A child's drag: down anywhere, along to the lamp, on to the fuse.
        Vec2 finger = fingerFor(Crackers_View::kFlame);
        s().drag(600, 500, finger.x, finger.y, 0.5);
        s().advance(0.6);
        EXPECT_EQ(c->flame_area->getPosition(), Crackers_View::kUsedArea) << "lit";
        const Vec2 from = finger;
        finger = fingerFor(Crackers_View::fusePosition(turn.n));
        s().drag(from.x, from.y, finger.x, finger.y, 0.5);
        EXPECT_EQ(c->fuse_area->getPosition(), Crackers_View::kUsedArea) << "fired";
        s().advance(turn.reset + 0.5);
        EXPECT_EQ(s().log().count("sound", "file", turn.sound), 1u);
        EXPECT_TRUE(touchOn());
    }
    ASSERT_TRUE(s().tapNode("Btn_setting.png"));
    s().advance(1.0);
    leaveThroughThePanel();
    EXPECT_TRUE(store().getBoolForKey("Level_8_open"));
}
