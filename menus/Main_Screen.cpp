/*
 * Builds the title screen, whose parts enter at staggered times and then mostly hop in a loop, and
 * starts a firework cycle in which Blash_Fire and Blash_FireColor keep scheduling one another.
 * init also clears the character's look and matches the sound icon to isSound. Taps are handled at
 * touch-down, and those that leave the screen switch touch off and wait briefly before the scene
 * changes. Play sets isFromMain on its way out, which is how Video_View knows to show the
 * introduction.
 */
#include "menus/Main_Screen.h"

#include "app/bridge.h"
#include "app/effects.h"
#include "app/globals.h"
#include "engine/audio.h"

using namespace zel;

ZELVORA_REGISTER_SCREEN(Main_Screen)

namespace {

// Hop in place 3 times, 5 units high, within 1 s, between two waits, forever.
void hopForever(Node* node, float before, float after) {
    // One round lasts before + 1 + after seconds, so 1 and 2 for the title make 4 s; the zero
    // offset lands the node where it took off.
    node->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(before), JumpBy::create(1.0f, Vec2(0, 0), 5.0f, 3), DelayTime::create(after)})));
}

// An entrance, then the hop loop once the entrance has ended.
void enterThenHop(Node* node, FiniteTimeAction* entrance, float before, float after) {
    // A repeat without end cannot be a step of a Sequence, so a callback starts it as an action of
    // its own. Waiting also matters for position: JumpBy works from where the node stands when it
    // starts.
    node->runAction(Sequence::create({entrance, CallFunc::create([node, before, after] { hopForever(node, before, after); })}));
}

// Frame 1 comes last because the sprite is created showing it. For last = 15 the order is 2 to 15,
// then 1: 15 frames, or 1.5 s, with the sprite left on frame 1 when the run ends.
Animation frames(const char* prefix, int last) {
    Animation a;
    a.delayPerUnit = 0.1f;
    for (int i = 2; i <= last; ++i) a.frames.push_back(std::string(prefix) + std::to_string(i) + ".png");
    a.frames.push_back(std::string(prefix) + "1.png");
    return a;
}


} // namespace

Scene* Main_Screen::createScene() { return game::createScreenScene<Main_Screen>(); }

bool Main_Screen::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    // A new pass through the story starts with a plain character.
    EyeBall = EyeLash = EyeShadow = Blush = Lips = Earing = Neclash = Tika = Hair = Nath = 0;
    Dress = Shoes = Diva = Bangles = 0;

    bg = createSprite(this, "MS_BG.png", {384 * fx, 512 * fy}, fx, fy, 0);
    fireBlast = createSprite(this, "Fire_Blast_1.png", {274 * fx, 874 * fy}, fx, fy, 0);
    fireColor = createSprite(this, "Fire_Color_1.png", {554 * fx, 742 * fy}, fx, fy, 0);

    title = createSprite(this, "MS_title_1.png", {389 * fx, 1800 * fy}, fx, fy, 0);
    enterThenHop(title, EaseBackOut::create(MoveTo::create(0.5f, {389 * fx, 811 * fy})), 1.0f, 2.0f);
    Animation titleFrames;
    titleFrames.delayPerUnit = 0.1f;
    titleFrames.frames = {"MS_title_2.png", "MS_title_3.png", "MS_title_4.png", "MS_title_5.png", "MS_title_6.png", "MS_title_1.png"};
    title->runAction(RepeatForever::create(Animate::create(titleFrames)));

    playBtn = createSprite(this, "MS_Play_Button.png", {663 * fx, 512 * fy}, 0, 0, 0);
    // The button starts at scale 0 and its entrance sets the final size, so the reduced isIphon5
    // height must be the target of that ScaleTo; a setScaleY in init would be overwritten.
    const float playScaleY = isIphon5 ? 0.8f * fy : fy;
    enterThenHop(playBtn,
                 Sequence::create({DelayTime::create(0.5f), EaseBackInOut::create(ScaleTo::create(1.0f, fx, playScaleY))}),
                 1.0f, 1.5f);

    soundBtn = createSprite(this, "Btn_sound_on.png", {1200 * fx, 227 * fy}, fx, fy, 0);
    enterThenHop(soundBtn,
                 Sequence::create({DelayTime::create(1.0f), EaseBackInOut::create(MoveTo::create(1.0f, {697 * fx, 227 * fy}))}),
                 1.5f, 1.0f);
    if (isSound == 0) soundBtn->setTexture("Btn_sound_off.png");

    starBtn = createSprite(this, "Btn_star.png", {-300 * fx, 963 * fy}, fx, fy, 0);
    enterThenHop(starBtn,
                 Sequence::create({DelayTime::create(1.5f), EaseBackInOut::create(MoveTo::create(1.0f, {64 * fx, 963 * fy}))}),
                 2.0f, 2.0f);

    moreAppBtn = createSprite(this, "Btn_more_app.png", {1200 * fx, 963 * fy}, fx, fy, 0);
    enterThenHop(moreAppBtn,
                 Sequence::create({DelayTime::create(1.5f), EaseBackInOut::create(MoveTo::create(1.0f, {716 * fx, 963 * fy}))}),
                 2.0f, 2.0f);

    minigameBtn = createSprite(this, "Minigame.png", {66 * fx, 843 * fy}, fx, fy, 0);
    hopForever(minigameBtn, 2.0f, 2.0f);

    character = createSprite(this, "MS_character.png", {-500 * fx, 339 * fy}, fx, fy, 0);
    character->runAction(Sequence::create({DelayTime::create(1.5f), MoveTo::create(1.0f, {338 * fx, 338 * fy})}));

    tapParticle = createParkedParticle(this, "toolComplete.plist", game::fitAverage(), game::fitAverage(), 10);

    game::playEffectOnce("Zelvora_celebration.mp3");

    if (isIphon5) {
        // These three can be set directly because the actions given to them above change position,
        // not scale. The value replaces fy rather than multiplying it.
        minigameBtn->setScaleY(0.85f);
        moreAppBtn->setScaleY(0.85f);
        starBtn->setScaleY(0.85f);
    }

    Blash_Fire();
    applySkeleton({.registerTouch = true, .inputOffAtStart = true, .inputDelay = 1.0f, .keyBack = true, .bannerFit = true});
    return true;
}

// ---- Firework cycle ---------------------------------------------------------------------------

void Main_Screen::Blash_Fire() {
    // Three runs of 1.5 s take 4.5 s, so the blast is finished before Blash_FireColor starts at 5
    // s. That one plays for 1.1 s and calls back here 2.5 s after its start, which makes a full
    // cycle 7.5 s.
    fireBlast->runAction(Repeat::create(Animate::create(frames("Fire_Blast_", 15)), 3));
    game::playEffectOnce("Firewor)sound.mp3");
    scheduleOnce([this](float) { Blash_FireColor(); }, 5.0f, "Blash_FireColor");
}

void Main_Screen::Blash_FireColor() {
    fireColor->runAction(Animate::create(frames("Fire_Color_", 11)));
    game::playEffectOnce("Rocket.mp3");
    scheduleOnce([this](float) { Blash_Fire(); }, 2.5f, "Blash_Fire");
}

// ---- Touches ----------------------------------------------------------------------------------

void Main_Screen::pressPulse(Node* button, std::function<void()> then) {
    // The scale at the press is taken as the resting size, which keeps the isIphon5 heights.
    // Callers switch touch off first: a second pulse begun halfway would take the shrunken size as
    // its rest and leave the button small.
    const float sx = button->getScaleX(), sy = button->getScaleY();
    button->runAction(Sequence::create(
        {ScaleTo::create(0.2f, sx - 0.1f, sy - 0.1f), ScaleTo::create(0.2f, sx, sy), CallFunc::create(std::move(then))}));
}

bool Main_Screen::onTouchBegan(Touch*) {
    // The mini-game button does not end the tests: the buttons do not overlap.
    if (hits(minigameBtn)) {
        Touch_Disable();
        Tap_Sound();
        Scale_In_out(minigameBtn, 0, 1);
        scheduleOnce([this](float) { replace_Minigame(); }, 0.4f, "replace_Minigame");
    }
    if (hits(playBtn)) {
        // Video_View tests this flag ahead of the level number and clears it when moving on, so
        // the introduction is chosen whatever isWhichLevel holds.
        isFromMain = true;
        game::playEffectOnce("tool_particle.mp3");
        tapParticle->setPosition(playBtn->getPosition());
        tapParticle->resetSystem();
        Touch_Disable();
        pressPulse(playBtn, [this] { playVideo(); });
        return true;
    }
    if (hits(soundBtn)) {
        Tap_Sound();
        toggleSound();
        return true;
    }
    if (hits(starBtn)) {
        BridgeClass::RateGame();
        Tap_Sound();
        Touch_Disable();
        pressPulse(starBtn, [this] { Touch_Enable(); });
        return true;
    }
    if (hits(title) && title->getOpacity() == 255) {
        const float fx = game::fitX(), fy = game::fitY();
        // Touch stays on during the 1.5 s stretch, so the other buttons still answer; 250 just
        // blocks a repeat on the title until the callback restores 255.
        title->setOpacity(250);
        game::playEffectOnce("Zelvora_celebration.mp3");
        title->runAction(Sequence::create({EaseBackOut::create(ScaleTo::create(0.5f, 1.1f * fx, fy)),
                                           ScaleTo::create(0.5f, fx, 1.1f * fy), ScaleTo::create(0.5f, fx, fy),
                                           CallFunc::create([this] { title->setOpacity(255); })}));
        return true;
    }
    if (hits(moreAppBtn)) {
        Tap_Sound();
        Touch_Disable();
        pressPulse(moreAppBtn, [this] {
            Touch_Enable();
            MoreAppCall();
        });
    }
    return true;
}

void Main_Screen::toggleSound() {
    // Anything other than 1 becomes 1, so the value is 0 or 1 from here on, and both the volumes
    // and the icon follow from it.
    isSound = isSound == 1 ? 0 : 1;
    // Music first: the title screen has always set them in this order, and logs stay comparable.
    const game::SoundVolumes v = game::soundVolumes(isSound == 1);
    auto& audio = AudioEngine::instance();
    audio.setBackgroundMusicVolume(v.music);
    audio.setEffectsVolume(v.effects);
    soundBtn->setTexture(isSound == 1 ? "Btn_sound_on.png" : "Btn_sound_off.png");
}

void Main_Screen::onBackKey() { BridgeClass::exitGame(); }

// ---- Moving on --------------------------------------------------------------------------------

void Main_Screen::playVideo() { game::replaceWithScreen("Video_View", Transition::fade(1.0f)); }

void Main_Screen::replace_Minigame() { game::replaceWithScreen("Minigame_Selection", Transition::fade(1.0f)); }

void Main_Screen::MoreAppCall() { BridgeClass::MoreGame(); }
