// The firecrackers: building the scene, the sparkler dragged to the lamp and the fuse, the cracker
// buttons, and the turn's timers (the pick, the reset, the rocket's scroll).
#include "activities/crackers/Crackers_View.h"

#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/event.h"

#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(Crackers_View)

namespace {

// One row per cracker; index n − 1 for cracker n.
struct CrackerKind {
    const char* skeleton;
    const char* atlas;
    Vec2 position;
    float scale;  // times the average screen-fit scale
    Vec2 fuse;
    float resetSeconds;
};
const CrackerKind kCrackerKinds[Crackers_View::kCrackers] = {
    {"Bomb.json", "Bomb.atlas", {173, 179}, 0.5f, {390, 437}, 2.0f},
    {"Chekedi.json", "Chekedi.atlas", {55, 157}, 1.0f, {385, 328}, 8.0f},
    {"Tree.json", "Tree.atlas", {327, 303}, 0.5f, {382, 403}, 6.0f},
    {"Rocket.json", "Rocket.atlas", {293, 434}, 0.5f, {392, 492}, 5.0f},
};
const Vec2 kButtonHomes[Crackers_View::kCrackers] = {{55, 277}, {55, 154}, {713, 277}, {713, 154}};
// Built in this order, so later ones are drawn over earlier ones.
const int kCrackerBuildOrder[Crackers_View::kCrackers] = {Crackers_View::kTree, Crackers_View::kWheel,
                                                          Crackers_View::kBomb, Crackers_View::kRocket};

// The unlit pose: creation and the pick ask for the first name, the reset after a cracker for the
// second. The skeletons carry both, and the lookup does not fold case.
const char* const kUnlitAtStart = "Defolt";
const char* const kUnlitAfterReset = "defolt";
const char* const kGoingOff = "Animation";

constexpr float kButtonSlide = 150;  // raw: how far the buttons leave towards their edge
constexpr float kRocketRise = 1024;  // raw
constexpr float kScroll = 800;       // raw: how far the layer scrolls down after the rocket
constexpr float kBurnSeconds = 17.0f;
constexpr float kBurntOutReset = 18.0f;

Vec2 fitted(Vec2 authored) { return {authored.x * game::fitX(), authored.y * game::fitY()}; }

unsigned playEffect(const char* file, bool loop) { return AudioEngine::instance().playEffect(file, loop, 1.0f, 0.0f, 1.0f); }

// Buttons on the left half leave to the left, the others to the right.
Vec2 awayFromCentre(const Node* button) { return {button->getPositionX() < 512 ? -kButtonSlide : kButtonSlide, 0}; }

} // namespace

const Vec2 Crackers_View::kSparklerAway{900, 303};
const Vec2 Crackers_View::kSparklerReady{327, 303};
const Vec2 Crackers_View::kFlame{75, 467};
const Vec2 Crackers_View::kTipStart{95, 430};
const Vec2 Crackers_View::kTipBurnt{148, 155};
const Vec2 Crackers_View::kRocketHome{293, 434};
const Vec2 Crackers_View::kUsedArea{10000, 10000};

Vec2 Crackers_View::buttonHome(int n) { return kButtonHomes[n - 1]; }
Vec2 Crackers_View::fusePosition(int n) { return kCrackerKinds[n - 1].fuse; }
float Crackers_View::resetSeconds(int n) { return kCrackerKinds[n - 1].resetSeconds; }

Scene* Crackers_View::createScene() { return game::createScreenScene<Crackers_View>(); }

// ---- Building the scene -----------------------------------------------------------------------

bool Crackers_View::init() {
    if (!ScreenLayer::init()) return false;

    hand = game::attachHand(this, handClaim_, CV_Hint, 1000);
    panel = game::attachPanel(this, panelClaim_, Crackers_setting, {.z = 1000});

    buildBackdrop();
    buildCrackers();
    buildButtons();

    if (hand) hand->Blink(cracker_buttons[0]->getPosition(), -30, 1.0f, 0.5f, static_cast<unsigned>(-1));

    applySkeleton({.registerTouch = true, .inputOffAtStart = true, .inputDelay = 1.0f, .keyBack = true, .bannerFit = true});
    return true;
}

void Crackers_View::buildBackdrop() {
    const float fx = game::fitX(), fy = game::fitY();
    sky = createSprite(this, "CrackerView_Sky.png", fitted({384, 512}), fx, fy, 0);
    // The sky above the screen, seen while the scene follows the rocket up.
    sky_above = createSprite(this, "CrackerView_Sky.png", fitted({384, 1536}), fx, fy, 0);
    sky_above->setFlippedY(true);
    createSprite(this, "CrackerView_Bg.png", fitted({384, 512}), fx, fy, 0);
    createSprite(this, "Dori.png", fitted({426, 688}), fx, fy, 0);

    bulbs = createSprite(this, "Bulbs.png", fitted({365, 375}), fx, fy, 0);
    auto* twinkle = Sequence::create({FadeTo::create(0.5f, 200), FadeTo::create(0.5f, 255)});
    bulbs->runAction(RepeatForever::create(Sequence::create({DelayTime::create(2.0f), FadeTo::create(2.5f, 0),
                                                             FadeTo::create(2.5f, 255), Repeat::create(twinkle, 3)})));

    Sprite* left = createSprite(this, "TreeLight_1.png", fitted({287, 445}), fx, fy, 0);
    left->runAction(RepeatForever::create(Animate::create(Animation::fromFrames({"TreeLight_2.png", "TreeLight_1.png"}, 0.2f))));
    Sprite* right = createSprite(this, "TreeLight_2.png", fitted({559, 443}), fx, fy, 0);
    right->runAction(RepeatForever::create(Animate::create(Animation::fromFrames({"TreeLight_1.png", "TreeLight_2.png"}, 0.2f))));
}

void Crackers_View::buildCrackers() {
    const float fx = game::fitX(), fy = game::fitY(), average = game::fitAverage();

    lamp = SkeletonAnimation::createWithJsonFile("dressup_use_diva_anim_2.json", "dressup_use_diva_anim_2.atlas", 1.0f);
    lamp->setAnimation(0, kGoingOff, true);
    lamp->setScale(average);
    lamp->setPosition(fitted({63, 408}));
    addChild(lamp, 0);

    for (int n : kCrackerBuildOrder) {
        const CrackerKind& kind = kCrackerKinds[n - 1];
        SkeletonAnimation* cracker = SkeletonAnimation::createWithJsonFile(kind.skeleton, kind.atlas, 1.0f);
        cracker->setToSetupPose();
        cracker->setAnimation(0, kUnlitAtStart, false);
        cracker->setScale(average * kind.scale);
        cracker->setPosition(fitted(kind.position));
        cracker->setVisible(false);
        addChild(cracker, 0);
        crackers[n - 1] = cracker;
    }

    bottle = createSprite(this, "Bottale.png", fitted({374, 412}), fx, fy, 0);
    bottle->setVisible(false);

    sparkler = SkeletonAnimation::createWithJsonFile("Fuljhadi_Crackers.json", "Fuljhadi_Crackers.atlas", 1.0f);
    sparkler->setAnimation(0, kUnlitAtStart, false);
    sparkler->setScale(average);
    sparkler->setPosition(fitted(kSparklerAway));
    addChild(sparkler, 0);
    tip_marker = createSprite(sparkler, "Icon-29.png", kTipStart, 1, 1, 0);
    tip_marker->setVisible(false);

    // Hit areas: never seen, only their boxes count.
    fuse_area = createSprite(this, "Icon-29.png", fitted(kCrackerKinds[kTree - 1].fuse), fx, fy, 0);
    fuse_area->setVisible(false);
    flame_area = createSprite(this, "Icon-29.png", fitted(kFlame), 0.5f * fx, 1.3f * fy, 0);
    flame_area->setVisible(false);
}

void Crackers_View::buildButtons() {
    const float fx = game::fitX(), fy = game::fitY();
    for (int n = 1; n <= kCrackers; ++n) {
        Sprite* button = createSprite(this, "btnCracker" + std::to_string(n) + ".png", fitted(buttonHome(n)), fx, fy, 0);
        button->setTag(n);
        cracker_buttons[n - 1] = button;
    }
}

// ---- The sparkler -----------------------------------------------------------------------------

Rect Crackers_View::tipRect() const {
    const Vec2 tip = convertToNodeSpace(sparkler->convertToWorldSpace(tip_marker->getPosition()));
    return Rect(tip.x - 15, tip.y - 15, 30, 30);
}

bool Crackers_View::onTouchBegan(Touch*) {
    if (!sparkler_held && sparkler->getOpacity() == 255 && sparkler->isVisible()) sparkler_held = true;
    // Claimed wherever it lands: a touch that ends on a cracker button picks it.
    return true;
}

void Crackers_View::onTouchMoved(Touch*) {
    if (!sparkler_held) return;
    if (hand_shown == 1) {
        if (CV_Hint) CV_Hint->HideHand();
        hand_shown = 0;
    }
    // The finger holds the sparkler by its handle.
    sparkler->setPosition(touchPoint + Vec2(-160, -70));
    const Rect tip = tipRect();
    if (tip.intersectsRect(flame_area->getBoundingBox())) lightSparkler();
    // A sparkler that has burnt out (or was never lit) does nothing at the fuse.
    if (tip.intersectsRect(fuse_area->getBoundingBox()) && tip_marker->getNumberOfRunningActions() > 0) fireCracker();
}

void Crackers_View::lightSparkler() {
    // Lit once per turn: the flame's area comes back with the next pick.
    flame_area->setPosition(kUsedArea);
    // The burning point travels down the stick; the marker's running action is what "lit" means.
    tip_marker->runAction(Sequence::create({MoveTo::create(kBurnSeconds, kTipBurnt),
                                            CallFunc::create([this] { stopfuljadisound(); }),
                                            EaseBackIn::create(MoveTo::create(0.8f, kSparklerAway))}));
    sparkler->setAnimation(0, kGoingOff, false);
    // For a sparkler that burns out without reaching a fuse.
    scheduleOnce([this](float) { buttonReset(); }, kBurntOutReset, "buttonReset");
    sparkler_sound_id = playEffect("fulzadi.mp3", true);
    if (CV_Hint) CV_Hint->OneWayMove(tip_marker->getPosition(), fuse_area->getPosition(), -30, 0.2f, 0.5f, static_cast<unsigned>(-1));
    hand_shown = 1;
    Touch_Disable();
    scheduleOnce([this](float) { Touch_Enable(); }, 0.5f, "Touch_Enable");
}

void Crackers_View::fireCracker() {
    if (CV_Hint) CV_Hint->HideHand();
    Touch_Disable();
    fuse_area->stopAllActions();
    fuse_area->setPosition(kUsedArea);
    sparkler_held = false;
    sparkler->runAction(Sequence::create({EaseBackIn::create(MoveTo::create(0.8f, fitted(kSparklerAway))),
                                          CallFunc::create([this] { stopfuljadisound(); })}));

    if (current_cracker < 1 || current_cracker > kCrackers) {
        // No cracker yet: the sparkler only flies away, and the reset still comes from the burn-out
        // timer. Nothing is left to watch, so the screen takes touches again once it has gone.
        scheduleOnce([this](float) { Touch_Enable(); }, 0.8f, "Touch_Enable");
        return;
    }
    unschedule("buttonReset");
    SkeletonAnimation* cracker = crackers[current_cracker - 1];
    switch (current_cracker) {
    case kBomb:
        scheduleOnce([this](float) { crackerSoundPlay(); }, 1.0f, "crackerSoundPlay");
        cracker->setAnimation(0, kGoingOff, false);
        break;
    case kWheel:
        crackerSoundPlay();
        cracker->setAnimation(0, kGoingOff, false);
        break;
    case kTree:
        cracker->setAnimation(0, kGoingOff, false);
        playEffect("Tree_firecracker.mp3", false);
        break;
    case kRocket:
        cracker->setAnimation(0, kGoingOff, false);
        cracker->runAction(Sequence::create({DelayTime::create(0.5f), MoveBy::create(3.5f, {0, kRocketRise})}));
        playEffect("Rocket_Cracker.mp3", false);
        // The scene follows the rocket up into the sky above the screen.
        runAction(Sequence::create({DelayTime::create(0.5f), MoveBy::create(3.5f, {0, -kScroll})}));
        scheduleOnce([this](float) { SettingPostion(); }, 0.0f, "SettingPostion");
        break;
    }
    scheduleOnce([this](float) { buttonReset(); }, resetSeconds(current_cracker), "buttonReset");
}

void Crackers_View::stopfuljadisound() { AudioEngine::instance().stopEffect(sparkler_sound_id); }

// ---- The cracker buttons ----------------------------------------------------------------------

void Crackers_View::onTouchEnded(Touch*) {
    for (int n = 1; n <= kCrackers; ++n)
        if (hits(cracker_buttons[n - 1])) pickCracker(n);
    // The sparkler stays where it was let go.
    sparkler_held = false;
}

// The system took the touch away: the sparkler is let go where it is, nothing is picked.
void Crackers_View::onTouchCancelled(Touch*) { sparkler_held = false; }

void Crackers_View::pickCracker(int n) {
    const float average = game::fitAverage();
    Tap_Sound();
    if (CV_Hint) CV_Hint->HideHand();
    Touch_Disable();
    Sprite* picked = cracker_buttons[n - 1];
    picked->stopAllActions();
    picked->runAction(Sequence::create({ScaleTo::create(0.1f, 0.8f * average), ScaleTo::create(0.2f, average),
                                        CallFunc::create([this, n] { setCracker(n); }), DelayTime::create(0.5f),
                                        MoveBy::create(0.3f, awayFromCentre(picked)),
                                        CallFunc::create([this] { Touch_Enable(); })}));
    // All the buttons leave for the screen's edges while the cracker plays.
    for (Sprite* other : cracker_buttons) {
        if (other == picked) continue;
        other->stopAllActions();
        other->runAction(MoveBy::create(0.3f, awayFromCentre(other)));
    }
}

// ---- The turn ---------------------------------------------------------------------------------

void Crackers_View::setCracker(int n) {
    current_cracker = n;
    scheduleOnce([this](float) { setResetAll(); }, 1.0f, "setResetAll");
}

void Crackers_View::setResetAll() {
    for (SkeletonAnimation* cracker : crackers) {
        cracker->setVisible(false);
        cracker->setAnimation(0, kUnlitAtStart, false);
    }
    bottle->setVisible(false);

    sparkler->stopAllActions();
    sparkler->setToSetupPose();
    sparkler->setAnimation(0, kUnlitAtStart, false);
    sparkler->setPosition(fitted(kSparklerAway));
    sparkler->runAction(EaseBackOut::create(MoveTo::create(2.0f, fitted(kSparklerReady))));
    // A sparkler lit before this pick is put out with it, so its crackle must stop too.
    if (sparkler_sound_id) stopfuljadisound();

    flame_area->stopAllActions();
    flame_area->setPosition(fitted(kFlame));
    tip_marker->stopAllActions();
    tip_marker->setPosition(kTipStart);

    if (current_cracker >= 1 && current_cracker <= kCrackers) {
        fuse_area->setPosition(fitted(fusePosition(current_cracker)));
        crackers[current_cracker - 1]->setVisible(true);
        if (current_cracker == kRocket) bottle->setVisible(true);
    }

    if (CV_Hint) CV_Hint->OneWayMove(fuse_area->getPosition(), fitted(kFlame), -30, 0.2f, 0.5f, static_cast<unsigned>(-1));
    hand_shown = 1;
}

void Crackers_View::buttonReset() {
    unschedule("buttonReset");
    AudioEngine::instance().stopAllEffects();
    for (SkeletonAnimation* cracker : crackers) cracker->setAnimation(0, kUnlitAfterReset, false);

    stopAllActions();
    setPosition(0, 0);
    Touch_Enable();

    for (int n = 1; n <= kCrackers; ++n) cracker_buttons[n - 1]->runAction(MoveTo::create(0.3f, fitted(buttonHome(n))));
    crackers[kRocket - 1]->setPosition(fitted(kRocketHome));
}

void Crackers_View::crackerSoundPlay() {
    if (current_cracker == kBomb)
        playEffect("Bommsound.mp3", false);
    else
        playEffect("Chakedi.mp3", true);
}

// The panel is a child of the layer: rising by what the layer sinks keeps it in view, and it
// snaps back just before the reset puts the layer back.
void Crackers_View::SettingPostion() {
    if (!Crackers_setting) return;
    Crackers_setting->runAction(Sequence::create({DelayTime::create(0.5f), MoveBy::create(3.4f, {0, kScroll}),
                                                  DelayTime::create(1.0f), MoveBy::create(0.0f, {0, -kScroll})}));
}
