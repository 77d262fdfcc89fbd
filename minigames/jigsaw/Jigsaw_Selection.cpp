/*
 * Builds the category menu and turns a tap into a change of screen. init writes each category's
 * lock state into its button's opacity, and onTouchBegan reads it back through unlockedAndShown.
 * An accepted tap stores the category in the global JigsawDifficulty before the level menu is
 * opened, because that menu picks its unlocked count by it. Both ways of leaving by touch call
 * Touch_Disable first, since the screen changes only after a short wait.
 */
#include "minigames/jigsaw/Jigsaw_Selection.h"

#include "app/effects.h"
#include "app/globals.h"
#include "minigames/jigsaw/jigsaw_menu.h"

#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(Jigsaw_Selection)

Scene* Jigsaw_Selection::createScene() { return game::createScreenScene<Jigsaw_Selection>(); }

bool Jigsaw_Selection::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    bg = createSprite(this, "Zelvora_Fruit_Bg.png", {384 * fx, 512 * fy}, fx, fy, 0);

    const Vec2 places[3] = {{384, 842}, {384, 562}, {384, 279}};
    for (int i = 1; i <= 3; ++i) {
        Sprite* button = createSprite(this, "JigsawSelection_Mode" + std::to_string(i) + ".png", {0, 0}, 0, 0, 1);
        button->setPosition(places[i - 1].x * fx, places[i - 1].y * fy);
        // Button 1 starts after 0.4 s, button 2 after 0.8 s and button 3 after 1.2 s. Until then
        // each has scale 0, so unlockedAndShown refuses it even when its category is open.
        button->runAction(Sequence::create({DelayTime::create(0.4f * static_cast<float>(i)),
                                            Spawn::create({RotateBy::create(0.5f, 360), ScaleTo::create(0.5f, 1)})}));
        // With UnlockedJigsawCategory at 2, only button 3 is dimmed. The opacity doubles as the
        // lock, so fading an open button would also lock it.
        if (UnlockedJigsawCategory < i) button->setOpacity(130);
        modeButtons[static_cast<std::size_t>(i - 1)] = button;
    }

    backBtn = createSprite(this, "Btn_Menu.png", {65 * fx, 959 * fy}, fx, fy, 0);
    backBtn->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(2.5f), JumpBy::create(0.5f, Vec2(0, 0), 10, 2)})));

    tapParticle = createParkedParticle(this, "toolComplete.plist", fx, fy, 20);

    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = true});
    return true;
}

bool Jigsaw_Selection::onTouchBegan(Touch*) {
    if (hits(backBtn)) {
        Tap_Sound();
        Touch_Disable();
        jigsaw::pulseThen(backBtn, [this] { Replace_Home(); });
        return true;
    }
    for (int i = 1; i <= 3; ++i) {
        Sprite* button = modeButtons[static_cast<std::size_t>(i - 1)];
        if (!hits(button) || !jigsaw::unlockedAndShown(button)) continue;
        Scale_In_out(button, 0.2f, 1);
        Tap_Sound();
        Touch_Disable();
        JigsawDifficulty = i;
        scheduleOnce([this](float) { ReplaceScene(); }, 1.0f, "ReplaceScene");
        tapParticle->setPosition(button->getPosition());
        tapParticle->resetSystem();
        // While they spin in, the turned boxes may overlap: one tap chooses one category.
        break;
    }
    return true;
}

void Jigsaw_Selection::onBackKey() { Replace_Home(); }

void Jigsaw_Selection::ReplaceScene() { game::replaceWithScreen("Jigsaw_SubLevel", Transition::fade(1.0f)); }

void Jigsaw_Selection::Replace_Home() { game::replaceWithScreen("Minigame_Selection", Transition::fade(1.0f)); }
