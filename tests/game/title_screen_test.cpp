// The title screen, played through touches, the back key and time.
#include "harness.h"

#include "app/bridge.h"
#include "engine/audio.h"
#include "menus/Main_Screen.h"

using testing_support::GameTest;

// Drives the running title screen through simulated touches, keys and time, then reads node state,
// globals and the event log. Each test calls boot() first, and the advances add up from there, so
// inserting a wait shifts every later check in that test.
class TitleScreenTest : public GameTest {
protected:
    // The cast yields null when the front child of the running scene is of another class. Call
    // this again after a screen change instead of keeping the old pointer.
    Main_Screen* screen() { return dynamic_cast<Main_Screen*>(s().scene()->getChildren().front()); }
    // Counts logged requests to change screen, which is how tests pin the moment a button's
    // delayed action fires.
    std::size_t replaceRequests(const std::string& cls) { return s().log().count("replace", "class", cls); }
};

// The waits accumulate, so the checks fall at 0.5, 1.5, 2.0 and 2.5 s. Later tests lean on these
// resting places when they tap fixed coordinates, for example (697, 227) for the sound button.
TEST_F(TitleScreenTest, EntranceEndsAtTheAuthoredPlaces) {
    boot();
    Main_Screen* m = screen();
    s().advance(0.5);
    EXPECT_FLOAT_EQ(m->title->getPositionY(), 811);
    s().advance(1.0);
    EXPECT_FLOAT_EQ(m->playBtn->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(m->playBtn->getScaleY(), 0.8f);
    s().advance(0.5);
    EXPECT_EQ(m->soundBtn->getPosition(), zel::Vec2(697, 227));
    s().advance(0.5);
    EXPECT_EQ(m->starBtn->getPosition(), zel::Vec2(64, 963));
    EXPECT_EQ(m->moreAppBtn->getPosition(), zel::Vec2(716, 963));
    EXPECT_EQ(m->character->getPosition(), zel::Vec2(338, 338));
    EXPECT_FLOAT_EQ(m->starBtn->getScaleY(), 0.85f);
    EXPECT_FLOAT_EQ(m->minigameBtn->getScaleY(), 0.85f);
    EXPECT_FALSE(m->tapParticle->isActive());
    EXPECT_EQ(sounds("Zelvora_celebration.mp3"), 1u);
}

TEST_F(TitleScreenTest, FireworksAlternateForAsLongAsTheScreenLives) {
    boot();
    s().advance(30);
    std::vector<std::pair<double, std::string>> got;
    // The log holds other sounds too, so the two effects are filtered out in log order; the
    // comparison by index below therefore checks their sequence as well as their times.
    for (const auto* r : s().log().find("sound"))
        if (r->str("file") == "Firewor)sound.mp3" || r->str("file") == "Rocket.mp3") got.push_back({r->t, r->str("file")});
    std::vector<std::pair<double, std::string>> want;
    // One cycle lasts 7.5 s, with the rocket 5 s in. Over 30 s that gives fireworks at 0, 7.5, 15,
    // 22.5 and 30 and rockets at 5, 12.5, 20 and 27.5, nine records. 7.5 is exact in binary, so
    // the loop does reach t = 30.
    for (double t = 0; t <= 30; t += 7.5) {
        want.push_back({t, "Firewor)sound.mp3"});
        // The rocket of the cycle starting at 30 would be due at 35, after the run ends, so it
        // must not be expected.
        if (t + 5 <= 30) want.push_back({t + 5, "Rocket.mp3"});
    }
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << i;
        EXPECT_EQ(got[i].second, want[i].second) << i;
    }
}

TEST_F(TitleScreenTest, InputIsOffForTheFirstSecond) {
    boot();
    s().advance(0.5);
    s().tap(66, 843);  // the mini-game button sits still from the start
    s().advance(0.5);
    EXPECT_EQ(sounds("tap button.mp3"), 0u);
    EXPECT_EQ(replaceRequests("Minigame_Selection"), 0u);

    // The tap sound comes at once, but the screen change waits for the button's pulse: no request
    // 0.3 s after the tap, one by 0.4 s.
    s().advance(0.2);
    s().tap(66, 843);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    s().advance(0.3);
    EXPECT_EQ(replaceRequests("Minigame_Selection"), 0u);
    s().advance(0.1);
    EXPECT_EQ(replaceRequests("Minigame_Selection"), 1u);
}

TEST_F(TitleScreenTest, BackKeyAsksForTheExitPromptOnlyAfterTwoSeconds) {
    boot();
    s().advance(1.5);
    s().backKey();
    EXPECT_EQ(hostCalls("popup1"), 0u);
    s().advance(0.5);
    // Enter is sent once the two seconds are over, so its being ignored shows that the key matters
    // and not just the time.
    s().key(zel::KeyCode::KEY_ENTER);
    EXPECT_EQ(hostCalls("popup1"), 0u);
    s().backKey();
    EXPECT_EQ(hostCalls("popup1"), 1u);
    EXPECT_EQ(s().host().exitPromptsShown(), 1);
}

TEST_F(TitleScreenTest, SoundButtonTwiceReturnsToTheSoundOnVolume) {
    boot();
    s().advance(2.5);
    s().tap(697, 227);
    EXPECT_EQ(isSound, 0);
    EXPECT_EQ(screen()->soundBtn->displayedFile(), "Btn_sound_off.png");
    EXPECT_EQ(zel::AudioEngine::instance().getEffectsVolume(), 0.0f);
    s().tap(697, 227);
    EXPECT_EQ(isSound, 1);
    EXPECT_EQ(screen()->soundBtn->displayedFile(), "Btn_sound_on.png");
    // Music returns to 0.1 while effects return to 1.0; the two volumes are restored separately.
    EXPECT_FLOAT_EQ(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(zel::AudioEngine::instance().getEffectsVolume(), 1.0f);
    EXPECT_EQ(sounds("tap button.mp3"), 2u);
}

// The entrance accounts for the first celebration sound. The tap at 1.2 s adds the second, the one
// at 1.9 s falls inside the animation and adds none, and the one at 2.7 s adds the third.
TEST_F(TitleScreenTest, TitleIgnoresTapsWhileItsAnimationRuns) {
    boot();
    s().advance(1.2);
    s().tap(389, 811);
    EXPECT_EQ(screen()->title->getOpacity(), 250);
    EXPECT_EQ(sounds("Zelvora_celebration.mp3"), 2u);
    s().advance(0.7);
    s().tap(389, 811);
    EXPECT_EQ(sounds("Zelvora_celebration.mp3"), 2u);
    s().advance(0.8);
    EXPECT_EQ(screen()->title->getOpacity(), 255);
    EXPECT_FLOAT_EQ(screen()->title->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(screen()->title->getScaleY(), 1.0f);
    s().tap(389, 811);
    EXPECT_EQ(sounds("Zelvora_celebration.mp3"), 3u);
}

TEST_F(TitleScreenTest, RateReachesTheHostAtOnceAndInputReturnsAfterThePulse) {
    boot();
    s().advance(3);
    s().tap(64, 963);
    // The URL is checked before any further wait, unlike the more-games button, whose host call
    // comes after the pulse.
    ASSERT_EQ(s().log().count("url"), 1u);
    EXPECT_EQ(s().log().find("url").front()->str("url"), game::storePageURL());
    EXPECT_FALSE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    s().advance(0.4);
    EXPECT_TRUE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    EXPECT_FLOAT_EQ(screen()->starBtn->getScaleY(), 0.85f);
}

TEST_F(TitleScreenTest, MoreGamesAfterThePulse) {
    boot();
    s().advance(3);
    s().tap(716, 963);
    EXPECT_EQ(hostCalls("moreApps"), 0u);
    s().advance(0.4);
    EXPECT_EQ(hostCalls("moreApps"), 1u);
    EXPECT_TRUE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
}

TEST_F(TitleScreenTest, PlayAsksForTheIntroductionAndIgnoresEverythingElse) {
    boot();
    s().advance(2);
    s().tap(663, 512);
    EXPECT_TRUE(isFromMain);
    EXPECT_TRUE(screen()->tapParticle->isActive());
    EXPECT_EQ(screen()->tapParticle->getPosition(), zel::Vec2(663, 512));
    EXPECT_EQ(sounds("tool_particle.mp3"), 1u);
    s().tap(697, 227);  // the sound button, during the pulse
    s().tap(66, 843);
    // Both extra taps hit real buttons, so an unchanged isSound here and no Minigame_Selection
    // request below show that input is blocked during the pulse.
    EXPECT_EQ(isSound, 1);
    s().advance(0.4);
    ASSERT_EQ(replaceRequests("Video_View"), 1u);
    const auto* r = s().log().find("replace", "class", "Video_View").front();
    EXPECT_EQ(r->str("transition"), "fade");
    EXPECT_EQ(r->number("duration"), 1.0);
    EXPECT_EQ(replaceRequests("Minigame_Selection"), 0u);
}

TEST_F(TitleScreenTest, BannerFitKeepsTheTopAndButtonsTappableWhereTheyAreDrawn) {
    // The frame and banner sizes have to be set before boot(), which starts the game with these
    // options.
    options_.frameHeight = 1000;
    options_.bannerHeight = 100;  // factor 1 − 100/1000 = 0.9
    boot();
    s().frames(1);
    zel::Node* layer = screen();
    EXPECT_FLOAT_EQ(layer->getScaleY(), 0.9f);
    zel::Rect box = game::Session::screenBox(layer);
    // Scaling keeps the top edge at 1024, so the bottom rises to 1024 - 1024 * 0.9 = 102.4.
    EXPECT_NEAR(box.getMaxY(), 1024, 1e-3);
    EXPECT_NEAR(box.getMinY(), 102.4, 1e-3);

    s().advance(1.2);
    zel::Rect drawn = game::Session::screenBox(screen()->minigameBtn);
    // The button's centre moves from 843 to 1024 - 181 * 0.9 = 861.1. The missing tap at 793 is
    // thus about 68 units below it.
    EXPECT_NEAR(drawn.getMidY(), 1024 - (1024 - 843) * 0.9, 0.01);
    // The authored position is now below the drawn button: a tap there misses.
    s().tap(66, 843 - 50);
    EXPECT_EQ(sounds("tap button.mp3"), 0u);
    s().tap(drawn.getMidX(), drawn.getMidY());
    EXPECT_EQ(sounds("tap button.mp3"), 1u);

    // The banner goes away: the layer follows within one frame.
    s().host().setBannerHeight(0);
    s().frames(1);
    EXPECT_FLOAT_EQ(layer->getScaleY(), 1.0f);
}

TEST_F(TitleScreenTest, ComingBackClearsTheCharacterChoices) {
    boot();
    EyeBall = 2;
    Dress = 5;
    Bangles = 1;
    Nath = 4;
    game::replaceWithScreen("Main_Screen", zel::Transition::fade(1));
    s().frames(1);
    // The sum stands for four separate zeros provided no choice is negative. It is read after one
    // frame, while the one-second fade is still running.
    EXPECT_EQ(EyeBall + Dress + Bangles + Nath, 0);
    s().advance(1.1);
    EXPECT_EQ(s().log().count("scene", "class", "Main_Screen"), 2u);
}

TEST_F(TitleScreenTest, SoundOffIsShownWhenTheScreenIsMadeAgain) {
    boot();
    isSound = 0;
    // Without a transition the new screen is running after one frame, so screen() finds it and not
    // the one built while sound was on.
    game::replaceWithScreen("Main_Screen", zel::Transition::none());
    s().frames(1);
    EXPECT_EQ(screen()->soundBtn->displayedFile(), "Btn_sound_off.png");
}
