// The in-game panel and its popups, carried by a small activity and played through touches, the
// back key and time.
#include "harness.h"

#include "app/screen.h"
#include "engine/audio.h"
#include "engine/random.h"
#include "menus/setting_panel.h"

#include <cmath>
#include <set>

using testing_support::GameTest;
using zel::Vec2;

namespace {

// Carries a panel exactly as an activity does, and counts the touches that reach it.
class PanelActivity : public game::ScreenLayer {
public:
    static zel::Scene* createScene() { return game::createScreenScene<PanelActivity>(); }
    // Static because createScene() takes no argument and init() needs the value while the scene is
    // being built. It keeps its value until the next start().
    static inline int layout = -1;  // −1: inherit how_open

    bool init() override {
        if (!ScreenLayer::init()) return false;
        // how_open has to be set before the panel is created, since the panel takes its layout
        // from it.
        if (layout >= 0) how_open = layout;
        panel = setting_panel::create();
        SpaSetting = panel;
        addChild(panel, 100);
        applySkeleton({});
        return true;
    }

    setting_panel* panel = nullptr;
    int touches = 0;

protected:
    // Returning true claims the touch. The counter therefore rises only for touches that nothing
    // of the panel has taken first, which is how the tests tell a hit from a miss.
    bool onTouchBegan(zel::Touch*) override {
        ++touches;
        return true;
    }
};

// Where a point of the panel's own space is drawn: the panel is squeezed to 0.85 about (384, 512).
Vec2 onScreen(Vec2 panelPoint) { return {panelPoint.x, 512 + (panelPoint.y - 512) * 0.85f}; }

Vec2 centreOf(const zel::Node* n) {
    // The box is measured on screen, so the scaling and position of all parents are already in it.
    // Compare it with onScreen() points, not with raw panel coordinates.
    zel::Rect r = game::Session::screenBox(n);
    return {r.getMidX(), r.getMidY()};
}

void expectAt(const zel::Node* n, Vec2 want, const char* what) {
    Vec2 got = centreOf(n);
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
}

} // namespace

// Tests give positions in the panel's own space and let tapPanel() and onScreen() convert them. A
// slot at y = 928 is drawn at 512 + 416 · 0.85 = 865.6.
class PanelTest : public GameTest {
protected:
    // Boots the game, then runs the activity in place of the title screen.
    setting_panel* start(int layout) {
        boot();
        PanelActivity::layout = layout;
        // Clearing here leaves out what the boot logged, so the counts in the tests cover the
        // activity alone.
        s().log().clear();
        zel::Director::getInstance()->replaceScene(PanelActivity::createScene());
        // The replacement takes effect with the next frame. Before that, scene() would not yet
        // hold the activity.
        s().frames(1);
        activity = dynamic_cast<PanelActivity*>(s().scene()->getChildren().front());
        // The title screen had switched input off for its first second; it was left before
        // switching it on again, and a replacement without transition does not do it.
        zel::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        return activity->panel;
    }
    void tapAt(Vec2 screen) { s().tap(screen.x, screen.y); }
    void tapPanel(Vec2 panelPoint) { tapAt(onScreen(panelPoint)); }
    std::size_t tapSounds() { return sounds("tap button.mp3"); }
    std::vector<const zel::LogRecord*> replaces(const std::string& cls) { return s().log().find("replace", "class", cls); }
    // Banner-related host calls in order, with the rectangle's position.
    std::vector<std::string> bannerCalls() {
        // Other host calls, such as the one for the full-screen advertisement, are left out, so a
        // test can compare the whole list. A rectangle shown with argument 4 becomes
        // "showRectangleBanner 4".
        std::vector<std::string> out;
        for (const auto* r : s().log().find("host")) {
            const std::string m = r->str("method");
            if (m == "hideBanner" || m == "bannerAdBottom" || m == "rectangleBannerHide") out.push_back(m);
            if (m == "showRectangleBanner") out.push_back(m + " " + std::to_string(r->integer("arg")));
        }
        return out;
    }

    PanelActivity* activity = nullptr;
};

// ---- Creation and the drop-down ---------------------------------------------------------------

TEST_F(PanelTest, EachLayoutUnfoldsIntoItsSlots) {
    struct Case {
        int layout;
        Vec2 slots[4];
        Vec2 minigame;
    };
    const Case cases[] = {
        {0, {{61, 1048}, {171, 1048}, {291, 1048}, {401, 1048}}, {713, 1043}},
        {1, {{61, 1038}, {61, 928}, {61, 818}, {61, 708}}, {713, 1043}},
        {2, {{700, 1038}, {700, 928}, {700, 818}, {700, 708}}, {67, 1038}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        setting_panel* p = start(c.layout);
        EXPECT_FLOAT_EQ(p->getScaleY(), 0.85f);
        zel::MenuItemImage* items[] = {p->settingBtn, p->rateBtn, p->menuBtn, p->panelSoundBtn};
        // While folded, all four buttons lie on top of each other on slot 0, and the tap below
        // must reach the settings button alone.
        for (auto* item : items) expectAt(item, onScreen(c.slots[0]), "folded on slot 0");
        expectAt(p->minigameBtn, onScreen(c.minigame), "mini-game button");
        EXPECT_EQ(p->minigameBtn->getTag(), 504);

        tapPanel(c.slots[0]);
        s().advance(0.8);
        EXPECT_TRUE(p->isOpen);
        for (int i = 0; i < 4; ++i) expectAt(items[i], onScreen(c.slots[i]), "unfolded");
        EXPECT_EQ(s().log().count("url"), 0u) << "the rate button resting under it was not hit";
    }
}

TEST_F(PanelTest, ColumnOnTheLeftSteps110DesignUnitsDown) {
    setting_panel* p = start(1);
    tapPanel({61, 1038});
    s().advance(0.8);
    // Settings on top, then rate, menu and sound: 110 design units apart, 93.5 on screen.
    const zel::MenuItemImage* column[] = {p->settingBtn, p->rateBtn, p->menuBtn, p->panelSoundBtn};
    // Slot 0 at y = 1038 is drawn at 512 + 526 · 0.85 = 959.1.
    EXPECT_NEAR(centreOf(column[0]).y, 959.1, 0.01);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(centreOf(column[i]).x, 61, 0.01);
        EXPECT_NEAR(centreOf(column[i - 1]).y - centreOf(column[i]).y, 93.5, 0.01);
    }
}

TEST_F(PanelTest, UnfoldSlidesRateMenuSoundAndEnablesThemAfter08s) {
    setting_panel* p = start(1);
    tapPanel({61, 1038});
    EXPECT_EQ(tapSounds(), 1u);
    // The holders go off with the tap itself, so no button can be hit while it is still sliding.
    EXPECT_FALSE(p->settingHolder->isEnabled());
    EXPECT_FALSE(p->rateHolder->isEnabled());
    s().advance(0.15);
    // The settings button's pulse is at its smallest after 0.15 s.
    EXPECT_NEAR(p->settingBtn->getScaleX(), 0.94, 1e-4);
    s().advance(0.05);
    expectAt(p->rateBtn, onScreen({61, 1038}), "waits 0.2 s");
    s().advance(0.1);
    expectAt(p->rateBtn, onScreen({61, 928}), "rate in place at 0.3 s");
    // The sound button travels slot by slot: slot 1 at 0.3 s, slot 2 at 0.4 s and slot 3 at 0.5 s.
    // Rate stops at the first of these and menu at the second.
    expectAt(p->panelSoundBtn, onScreen({61, 928}), "sound on its first step");
    s().advance(0.1);
    expectAt(p->menuBtn, onScreen({61, 818}), "menu in place at 0.4 s");
    s().advance(0.1);
    expectAt(p->panelSoundBtn, onScreen({61, 708}), "sound in place at 0.5 s");
    // 0.5 s is 30 frames, so this makes 47. The single frame further down is the 48th, exactly 0.8
    // s, and pins the enabling to that frame.
    s().frames(17);  // 0.783 s
    EXPECT_FALSE(p->menuHolder->isEnabled());
    EXPECT_FALSE(p->settingHolder->isEnabled());
    s().frames(1);
    EXPECT_TRUE(p->menuHolder->isEnabled());
    EXPECT_TRUE(p->soundHolder->isEnabled());
    EXPECT_TRUE(p->rateHolder->isEnabled());
    EXPECT_TRUE(p->settingHolder->isEnabled());
}

TEST_F(PanelTest, SecondTapWhileTheSettingsButtonPulsesIsIgnored) {
    setting_panel* p = start(1);
    tapPanel({61, 1038});
    s().advance(0.1);
    tapPanel({61, 1038});  // pulsing
    s().advance(0.2);
    tapPanel({61, 1038});  // the pulse is over, but the holder waits for its 0.8 s
    s().advance(1);
    EXPECT_EQ(tapSounds(), 1u);
    EXPECT_TRUE(p->isOpen);
    expectAt(p->panelSoundBtn, onScreen({61, 708}), "unfolded once, not folded again");
}

TEST_F(PanelTest, FoldedRateButtonCannotBeHit) {
    setting_panel* p = start(1);
    tapPanel({61, 1038});
    s().advance(0.8);
    tapPanel({61, 1038});
    // isOpen changes with the tap, well before the buttons have moved back.
    EXPECT_FALSE(p->isOpen);
    s().advance(0.5);
    expectAt(p->rateBtn, onScreen({61, 1038}), "folded back");
    expectAt(p->panelSoundBtn, onScreen({61, 1038}), "folded back");
    s().advance(0.3);
    // After a fold only the settings holder comes back on. The other three stay off because their
    // buttons now lie underneath it.
    EXPECT_TRUE(p->settingHolder->isEnabled());
    EXPECT_FALSE(p->rateHolder->isEnabled());
    EXPECT_FALSE(p->menuHolder->isEnabled());
    EXPECT_FALSE(p->soundHolder->isEnabled());

    const std::size_t before = tapSounds();
    tapPanel({61, 928});  // where the rate button was
    EXPECT_EQ(s().log().count("url"), 0u);
    EXPECT_EQ(tapSounds(), before);
    // The tap falls through to the activity, which counts it.
    EXPECT_EQ(activity->touches, 1) << "nothing of the panel is there any more";
}

TEST_F(PanelTest, RateAndSoundButtonsOfTheOpenPanel) {
    setting_panel* p = start(2);
    EXPECT_FLOAT_EQ(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0.1f)
        << "the music was silent since launch; an activity with sound on makes it audible";
    tapPanel({700, 1038});
    s().advance(0.8);

    tapPanel({700, 928});
    EXPECT_EQ(s().log().count("url"), 1u);
    // One sound is from unfolding the panel and one from the rate button.
    EXPECT_EQ(tapSounds(), 2u);

    tapPanel({700, 708});
    EXPECT_EQ(isSound, 0);
    EXPECT_EQ(p->panelSoundBtn->displayedFile(), "Btn_sound_off.png");
    // Muting sets both volumes to zero at once. Switching back on restores 1.0 for effects but
    // only 0.1 for music.
    EXPECT_EQ(zel::AudioEngine::instance().getEffectsVolume(), 0.0f);
    EXPECT_EQ(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0.0f);
    s().advance(0.1);
    EXPECT_NEAR(p->panelSoundBtn->getScaleX(), 0.9, 1e-4) << "press pulse";
    s().advance(0.1);
    EXPECT_NEAR(p->panelSoundBtn->getScaleX(), 1.0, 1e-4);
    tapPanel({700, 708});
    EXPECT_EQ(isSound, 1);
    EXPECT_EQ(p->panelSoundBtn->displayedFile(), "Btn_sound_on.png");
    EXPECT_FLOAT_EQ(zel::AudioEngine::instance().getEffectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0.1f);
    // Every tap in this test landed on a button, so none was passed on to the activity.
    EXPECT_EQ(activity->touches, 0);
}

TEST_F(PanelTest, PanelCreatedWithSoundOffShowsItAndStaysSilent) {
    boot();
    // The panel takes its picture and volumes from isSound when it is created, so the flag has to
    // be set between the boot and the new scene. start() leaves no room for that.
    isSound = 0;
    zel::Director::getInstance()->replaceScene(PanelActivity::createScene());
    s().frames(1);
    auto* p = dynamic_cast<PanelActivity*>(s().scene()->getChildren().front())->panel;
    EXPECT_EQ(p->panelSoundBtn->displayedFile(), "Btn_sound_off.png");
    EXPECT_EQ(zel::AudioEngine::instance().getEffectsVolume(), 0.0f);
    EXPECT_EQ(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0.0f);
}

TEST_F(PanelTest, EveryPanelAsksForAFullScreenAdvertisement) {
    start(1);
    EXPECT_EQ(hostCalls("interstitialAd"), 1u);
    zel::Director::getInstance()->replaceScene(PanelActivity::createScene());
    s().frames(1);
    // The log is not cleared between the two activities, so the second request adds to the first.
    EXPECT_EQ(hostCalls("interstitialAd"), 2u);
}

// ---- The end of an activity -------------------------------------------------------------------

TEST_F(PanelTest, OpenSettingPannalUnfoldsSlowlyAndPulsesTheMenuButton) {
    setting_panel* p = start(1);
    // Called directly, as opposed to by a tap on the settings button, so it opens the panel
    // without a tap sound.
    p->OpenSetting_Pannal();
    EXPECT_TRUE(p->isOpen);
    EXPECT_EQ(tapSounds(), 0u);
    s().advance(0.2);
    // The menu button shrinks to 0.9 in 0.2 s and is back at 1.0 after 0.4 s. The settings button
    // runs on its own slower 0.25 s steps.
    EXPECT_NEAR(p->menuBtn->getScaleX(), 0.9, 1e-4);
    s().advance(0.05);
    EXPECT_NEAR(p->settingBtn->getScaleX(), 0.94, 1e-4) << "0.25 s pulse steps";
    s().advance(0.15);
    EXPECT_NEAR(p->menuBtn->getScaleX(), 1.0, 1e-4);
    s().advance(0.1);
    expectAt(p->panelSoundBtn, onScreen({61, 708}), "unfolded");

    tapPanel({61, 1038});  // settings, during the long unfold
    // The settings holder is off during the unfold. A fold started now would later be undone in
    // part, when the unfold's pending calls enabled buttons that had already folded away.
    EXPECT_TRUE(p->isOpen) << "no fold can start before the unfold's enable calls";
    s().advance(1.0);  // 1.55 s
    EXPECT_FALSE(p->menuHolder->isEnabled());
    s().advance(0.3);
    EXPECT_TRUE(p->menuHolder->isEnabled());
    EXPECT_TRUE(p->settingHolder->isEnabled());
    s().advance(10);
    // The count must be exactly one: none would mean the pulse had ended, and two that pulses had
    // piled up.
    EXPECT_EQ(p->menuBtn->getNumberOfRunningActions(), 1) << "still pulsing";
}

TEST_F(PanelTest, OpenSettingPannalOnAnOpenPanelOnlyPulses) {
    setting_panel* p = start(1);
    tapPanel({61, 1038});
    s().advance(1);
    const std::size_t taps = tapSounds();
    p->OpenSetting_Pannal();
    // No running action on these nodes shows that the unfold was not started again. Otherwise the
    // holders would also be off for a while, and they are checked to be still on.
    EXPECT_EQ(p->settingBtn->getNumberOfRunningActions(), 0);
    EXPECT_EQ(p->rateHolder->getNumberOfRunningActions(), 0);
    EXPECT_EQ(p->soundHolder->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(p->menuHolder->isEnabled());
    EXPECT_TRUE(p->settingHolder->isEnabled());
    EXPECT_EQ(tapSounds(), taps);
    s().advance(0.2);
    EXPECT_NEAR(p->menuBtn->getScaleY(), 0.9, 1e-4);
    p->OpenSetting_Pannal();  // a second call replaces the pulse instead of stacking one
    EXPECT_EQ(p->menuBtn->getNumberOfRunningActions(), 1);
}

TEST_F(PanelTest, OpenSettingPannalDuringAFoldStillEndsOpen) {
    setting_panel* p = start(1);
    tapPanel({61, 1038});
    s().advance(0.8);
    tapPanel({61, 1038});
    // At this point the fold's moves and its closing steps are still pending. The call has to
    // override them, or the buttons would end up folded while isOpen says open.
    s().advance(0.05);  // the fold has just begun
    p->OpenSetting_Pannal();
    s().advance(2);
    EXPECT_TRUE(p->isOpen);
    expectAt(p->rateBtn, onScreen({61, 928}), "rate");
    expectAt(p->menuBtn, onScreen({61, 818}), "menu");
    expectAt(p->panelSoundBtn, onScreen({61, 708}), "sound");
    EXPECT_TRUE(p->rateHolder->isEnabled());
}

TEST_F(PanelTest, MiniGameButtonOpensTheMiniGameMenuAfterItsTapSound) {
    setting_panel* p = start(1);
    tapAt(centreOf(p->minigameBtn));
    EXPECT_EQ(tapSounds(), 1u);
    EXPECT_EQ(p->lastTag, 504);
    // 23 frames are 0.383 s and the 24th makes 0.4 s, so the screen change is pinned to one frame.
    s().frames(23);
    EXPECT_TRUE(replaces("Minigame_Selection").empty());
    s().frames(1);
    // An ASSERT, because front() on an empty list in the lines below would be undefined.
    ASSERT_EQ(replaces("Minigame_Selection").size(), 1u);
    EXPECT_EQ(replaces("Minigame_Selection").front()->str("transition"), "fade");
    EXPECT_DOUBLE_EQ(replaces("Minigame_Selection").front()->number("duration"), 1.0);
    EXPECT_EQ(activity->touches, 0);
}

TEST_F(PanelTest, RepeatedMiniGameTapsLeaveOnTheFirstOnesTime) {
    setting_panel* p = start(1);
    const Vec2 button = centreOf(p->minigameBtn);
    tapAt(button);
    const double first = s().time();  // the release, a frame after the press
    for (int k = 1; k < 5; ++k) {
        // A tap itself takes two frames, which are subtracted here so that releases are 0.3 s
        // apart. The repeats come at 0.3, 0.6, 0.9 and 1.2 s, all before the fade ends at 0.4 +
        // 1.0 = 1.4 s.
        s().advance(0.3 - 2.0 / 60);
        tapAt(button);
    }
    s().advance(2.0);
    const auto asked = replaces("Minigame_Selection");
    ASSERT_EQ(asked.size(), 1u);
    // If a later tap restarted the wait, the request would come after 0.4 s.
    EXPECT_NEAR(asked.front()->t - first, 0.4, 1e-6);
    EXPECT_EQ(tapSounds(), 1u) << "input is off from the first release to the end of the fade";
    EXPECT_EQ(s().sceneClass(), "Minigame_Selection");
}

TEST_F(PanelTest, BackKeyAfterTheMiniGameButtonOpensNoPopup) {
    setting_panel* p = start(1);
    s().advance(2.1);  // the back key is on
    tapAt(centreOf(p->minigameBtn));
    EXPECT_FALSE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    s().advance(0.1);
    // The key is pressed inside the 0.4 s between the tap and the screen change, while the panel
    // is still running and could open its popup.
    s().backKey();
    s().advance(0.3);
    EXPECT_FALSE(isExitPopupVisible);
    EXPECT_EQ(hostCalls("showRectangleBanner"), 0u);
    // This brings the time since the tap to about 1.6 s, past the end of the fade at 1.4 s, when
    // input must be on again.
    s().advance(1.2);
    EXPECT_EQ(s().sceneClass(), "Minigame_Selection");
    EXPECT_TRUE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
}

TEST_F(PanelTest, MiniGameButtonHopsInPlace) {
    setting_panel* p = start(2);
    const Vec2 rest = p->minigameBtn->getPosition();
    s().advance(2.5);
    EXPECT_GT(p->minigameBtn->getPositionY(), rest.y);
    // A hop rises by at most 5 units. The extra 0.01 allows for rounding.
    EXPECT_NEAR(p->minigameBtn->getPositionY(), rest.y, 5.01);
    s().advance(0.6);  // the hops end 3 s in
    EXPECT_NEAR(p->minigameBtn->getPositionY(), rest.y, 1e-3);
    s().advance(5);
    EXPECT_NEAR(p->minigameBtn->getPositionX(), rest.x, 1e-3);
}

// ---- Exit popup -------------------------------------------------------------------------------

TEST_F(PanelTest, BackKeyOpensAndClosesTheExitPopup) {
    setting_panel* p = start(1);
    s().advance(1.5);
    s().backKey();
    EXPECT_FALSE(isExitPopupVisible) << "key handling starts after 2 s";
    s().advance(0.5);

    s().backKey();
    EXPECT_EQ(tapSounds(), 1u);
    // The panel's buttons are switched off as soon as the key is pressed, before the popup is
    // visible.
    EXPECT_FALSE(p->rateHolder->isEnabled());
    // 11 frames are 0.183 s and the 12th completes the 0.2 s pulse, after which the popup opens.
    s().frames(11);
    EXPECT_FALSE(isExitPopupVisible) << "the menu button's press pulse comes first";
    s().frames(1);
    EXPECT_TRUE(isExitPopupVisible);
    s().advance(0.2);
    EXPECT_FLOAT_EQ(p->exitLayer->getScaleX(), 1.0f);

    const std::size_t touches = activity->touches;
    s().tap(200, 200);
    EXPECT_EQ(activity->touches, touches) << "the shade keeps touches from the activity";

    s().backKey();
    // The flag drops and the buttons return at once, while the layer still needs 0.2 s to shrink
    // away.
    EXPECT_FALSE(isExitPopupVisible);
    EXPECT_TRUE(p->rateHolder->isEnabled());
    s().advance(0.2);
    EXPECT_FLOAT_EQ(p->exitLayer->getScaleX(), 0.0f);
    // The two kinds of banner take turns: the bottom one is hidden before the rectangle is shown,
    // and the rectangle is hidden before the bottom one returns.
    EXPECT_EQ(bannerCalls(), (std::vector<std::string>{"hideBanner", "showRectangleBanner 4", "rectangleBannerHide",
                                                      "bannerAdBottom"}));
    EXPECT_TRUE(replaces("loading_add").empty());
}

TEST_F(PanelTest, HiddenExitPopupCannotBeHit) {
    setting_panel* p = start(1);
    s().advance(2);
    // These are the places of the yes button, the no button and the popup's centre. With the popup
    // hidden all three taps must go through to the activity, and lastTag must keep its starting
    // value of -1.
    tapPanel({684, 672});
    tapPanel({684, 512});
    tapPanel({384, 512});
    EXPECT_TRUE(replaces("loading_add").empty());
    EXPECT_EQ(p->lastTag, -1);
    EXPECT_EQ(activity->touches, 3);
}

TEST_F(PanelTest, MenuButtonThenYesLeavesAtOnceWithoutFade) {
    setting_panel* p = start(1);
    tapPanel({61, 1038});
    s().advance(0.8);
    tapPanel({61, 818});
    // The wait covers the menu button's 0.2 s pulse and the 0.2 s in which the popup grows.
    s().advance(0.4);
    ASSERT_TRUE(isExitPopupVisible);
    EXPECT_FALSE(p->menuHolder->isEnabled());

    // The activity is gone at the end of the frame that asked for the ad loading screen.
    zel::RefPtr<setting_panel> keep(p);
    tapPanel({684, 672});
    EXPECT_EQ(p->lastTag, 501);
    ASSERT_EQ(replaces("loading_add").size(), 1u);
    EXPECT_EQ(replaces("loading_add").front()->str("transition"), "none");
    EXPECT_EQ(bannerCalls().back(), "bannerAdBottom");
    EXPECT_EQ(tapSounds(), 2u) << "settings and menu; yes has no sound of its own";
}

TEST_F(PanelTest, MoreGamesKeepsThePopupAndNoClosesIt) {
    setting_panel* p = start(1);
    s().advance(2);
    s().backKey();
    s().advance(0.5);

    tapPanel({684, 352});
    EXPECT_EQ(hostCalls("moreApps"), 1u);
    // The back key made the first sound and the more-games button the second.
    EXPECT_EQ(tapSounds(), 2u);
    s().advance(0.5);
    EXPECT_TRUE(isExitPopupVisible);
    EXPECT_FLOAT_EQ(p->exitLayer->getScaleX(), 1.0f);

    tapPanel({684, 512});
    EXPECT_EQ(p->lastTag, 502);
    EXPECT_FALSE(isExitPopupVisible);
    s().advance(0.2);
    EXPECT_FLOAT_EQ(p->exitLayer->getScaleX(), 0.0f);
    // Yes is tapped once more after closing, to show that the shrunken popup no longer answers.
    tapPanel({684, 672});
    EXPECT_TRUE(replaces("loading_add").empty());
}

TEST_F(PanelTest, NextActivityStartsWithItsExitPopupClosed) {
    start(1);
    s().advance(2);
    s().backKey();
    s().advance(0.5);
    ASSERT_TRUE(isExitPopupVisible);
    // The next activity starts while the flag still tells of the popup that is gone (its scene was
    // replaced behind the panel's back).
    zel::Director::getInstance()->replaceScene(PanelActivity::createScene());
    s().frames(1);
    // The flag is global and outlives the scene, so it is the creation of a new panel that must
    // clear it. Left set, it would make the next back key close a popup that is not there.
    EXPECT_FALSE(isExitPopupVisible);
    s().advance(2);
    s().backKey();
    s().advance(0.5);
    EXPECT_TRUE(isExitPopupVisible) << "the first back key opens the new popup";
}

// ---- Completion popup -------------------------------------------------------------------------

class CompletionPopupTest : public PanelTest {
protected:
    // A popup of `type` shown after `delay`, waited for until its buttons are in place.
    setting_panel* showPopup(int type, float delay, int minigame = 0) {
        setting_panel* p = start(2);
        // The mini-game is chosen before the popup is made and long before any button is tapped.
        WichMinigame = minigame;
        p->Set_btn_position(type, delay);
        // Reference point for soundTimes(), which gives seconds since the popup was asked for, not
        // since the boot.
        called = s().time();
        s().advance(delay + 0.5);
        return p;
    }
    std::vector<double> soundTimes(const std::string& file) {
        std::vector<double> out;
        for (const auto* r : s().log().find("sound", "file", file)) out.push_back(r->t - called);
        return out;
    }
    double called = 0;
};

TEST_F(CompletionPopupTest, WonPopupShowsTwoOrThreeStarsOneAfterAnother) {
    std::set<int> counts;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // The seed has to be in the options before showPopup() boots the game, since the number of
        // stars is drawn at random.
        options_.seed = seed;
        setting_panel* p = showPopup(2, 1.0f);
        expectAt(p->popup, {384, 512}, "popup in the centre");
        EXPECT_EQ(p->popup->displayedFile(), "Screen_popup_Complete.png");
        // Now it is delay + 2.5 s. The third star's closing sound comes at delay + 0.9 + 1.2 = 2.1
        // s, so even the longest run is complete.
        s().advance(2.0);
        int shown = 0;
        for (auto* fill : p->starFill) shown += fill->getScaleX() == 1.0f ? 1 : 0;
        ASSERT_TRUE(shown == 2 || shown == 3) << shown;
        EXPECT_EQ(p->starFill[2]->getScaleX(), shown == 3 ? 1.0f : 0.0f) << "the right-hand star stays empty";
        counts.insert(shown);

        // Star k grows from delay + 0.5 + 0.2·k and closes with its sound at delay + 0.9 + 0.4·k.
        std::vector<double> collect = soundTimes("star_Collect.mp3"), ending = soundTimes("ending_particle.mp3");
        ASSERT_EQ(collect.size(), static_cast<std::size_t>(shown));
        ASSERT_EQ(ending.size(), static_cast<std::size_t>(shown));
        for (int k = 1; k <= shown; ++k) {
            // With a delay of 1.0, star 1 sounds at 1.7 and 2.3 s and star 3 at 2.1 and 3.1 s. The
            // closing sounds are spaced twice as far apart as the collecting ones.
            EXPECT_NEAR(collect[k - 1], 1.0 + 0.5 + 0.2 * k, 1e-6);
            EXPECT_NEAR(ending[k - 1], 1.0 + 0.9 + 0.4 * k, 1e-6);
        }
        ASSERT_EQ(soundTimes("close_popup.mp3").size(), 1u);
        EXPECT_NEAR(soundTimes("close_popup.mp3")[0], 1.0, 1e-6);
    }
    // A single seed cannot show that the number varies, so the counts of all twelve runs are
    // gathered and compared as a set.
    EXPECT_EQ(counts, (std::set<int>{2, 3})) << "both counts turn up over a dozen games";
}

TEST_F(CompletionPopupTest, StarGrowsWithinItsFifthOfASecond) {
    setting_panel* p = showPopup(2, 0.5f);
    s().advance(0.2);  // star 1 starts at delay + 0.7
    EXPECT_NEAR(p->starFill[0]->getScaleX(), 0.0, 1e-4);
    s().advance(0.1);
    // Halfway through its 0.2 s of growth the star is at half size.
    EXPECT_NEAR(p->starFill[0]->getScaleX(), 0.5, 1e-3);
    s().advance(0.1);
    EXPECT_FLOAT_EQ(p->starFill[0]->getScaleX(), 1.0f);
    EXPECT_NEAR(p->starFill[1]->getScaleX(), 0.0, 1e-4);
    s().advance(0.1);
    EXPECT_NEAR(p->starFill[1]->getScaleX(), 0.5, 1e-3) << "star 2 pops 0.2 s after star 1";
    // The closing sound is cut at 2.61 s.
    s().advance(5);
    const auto* first = s().log().find("sound", "file", "ending_particle.mp3").front();
    const auto stops = s().log().find("sound_stop");
    // Each star has its own closing sound, so a stop is matched to the first one by its id. The
    // stop must fall within one frame of 2.61 s after that sound began.
    bool stopped = false;
    for (const auto* r : stops)
        if (r->integer("id") == first->integer("id")) stopped = std::abs(r->t - first->t - 2.61) < 1.0 / 60 + 1e-6;
    EXPECT_TRUE(stopped);
}

TEST_F(CompletionPopupTest, EachTypeShowsItsButtons) {
    struct Case {
        int type;
        const char* picture;
        Vec2 menu;
        bool replay, next, stars;
    };
    const Case cases[] = {
        {1, "Screen_popup_Complete.png", {110, -80}, false, false, false},
        {2, "Screen_popup_Complete.png", {-55, -50}, false, true, true},
        {3, "Screen_popup_Failed.png", {-55, -50}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        setting_panel* p = showPopup(c.type, 0.3f);
        EXPECT_EQ(p->popup->displayedFile(), c.picture);
        // The offset is added to the centre (384, 512) in panel space and then squeezed. For (-55,
        // -50) the button is drawn at (329, 469.5).
        expectAt(p->popupMenuBtn, onScreen({384 + c.menu.x, 512 + c.menu.y}), "menu");
        // Comparing the result with the flag checks both ways: a button that belongs to the type
        // must be at its place, and one that does not must be somewhere else.
        EXPECT_EQ(p->replayBtn->getPosition() == Vec2(60, -50), c.replay);
        EXPECT_EQ(p->nextBtn->getPosition() == Vec2(60, -50), c.next);
        EXPECT_EQ(p->starBack[1]->getPosition() == p->starPos[1], c.stars);
        EXPECT_EQ(p->starBack[0]->getRotation(), -10.0f);
        EXPECT_EQ(p->starBack[2]->getRotation(), 10.0f);
        const int before = activity->touches;
        s().tap(200, 250);
        EXPECT_EQ(activity->touches, before) << "the shade takes the touches around the popup";
    }
}

// Replay appears on type 3 and next on type 2, both at the same offset, so the type decides which
// one a tap on (60, -50) hits. The chosen mini-game then decides where it leads, if anywhere.
TEST_F(CompletionPopupTest, ButtonsFollowTheChosenMiniGame) {
    struct Case {
        const char* name;
        int type, minigame;
        Vec2 button;  // offset in the popup's holder
        const char* screen;  // nullptr: nothing happens
        const char* transition;
        bool tapSound;
        int levelStep;
    };
    const Case cases[] = {
        {"replay fruit", 3, 1, {60, -50}, "Zelvora_fruit_ninja", "fade", true, 0},
        {"replay spot", 3, 3, {60, -50}, "spot_the_difference", "fade", true, 0},
        {"replay jigsaw", 3, 2, {60, -50}, nullptr, nullptr, false, 0},
        {"next spot", 2, 3, {60, -50}, "spot_the_difference", "fade", true, 1},
        {"next jigsaw", 2, 2, {60, -50}, "Jigsaw_Puzzle", "slide", false, 0},
        {"next fruit", 2, 1, {60, -50}, nullptr, nullptr, false, 0},
        {"menu", 3, 1, {-55, -50}, "Minigame_Selection", "fade", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showPopup(c.type, 0.3f, c.minigame);
        // Only next in spot the difference moves the level on, from 4 to 5. Replay and the others
        // must leave it at 4.
        which_level_start = 4;
        // Earlier sounds and screen changes may already be in the log, so the checks look at what
        // the tap adds.
        const std::size_t taps = tapSounds(), replaced = s().log().count("replace");
        tapPanel({384 + c.button.x, 512 + c.button.y});
        EXPECT_EQ(tapSounds() - taps, c.tapSound ? 1u : 0u);
        EXPECT_EQ(which_level_start, 4 + c.levelStep);
        // A null screen must not get as far as replaces(), which would build a std::string from
        // it.
        if (!c.screen) {
            EXPECT_EQ(s().log().count("replace"), replaced);
            continue;
        }
        ASSERT_EQ(replaces(c.screen).size(), 1u);
        EXPECT_EQ(replaces(c.screen).front()->str("transition"), c.transition);
        EXPECT_DOUBLE_EQ(replaces(c.screen).front()->number("duration"), 1.0);
    }
}
