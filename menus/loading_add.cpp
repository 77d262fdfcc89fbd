/*
 * Lays out a self-running screen and leaves it on a timer. init() does all the building and queues
 * two one-shot callbacks: one asks the bridge for the advertisement, the other picks the next
 * screen from the global WichMinigame. No result of the advertisement is looked at, so the exit
 * depends on the clock alone.
 */
#include "menus/loading_add.h"

#include "app/bridge.h"
#include "app/effects.h"
#include "app/globals.h"

using namespace zel;

ZELVORA_REGISTER_SCREEN(loading_add)

Scene* loading_add::createScene() { return game::createScreenScene<loading_add>(); }

bool loading_add::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    bg = createSprite(this, "MS_BG.png", {384 * fx, 512 * fy}, fx, fy, 1);
    title = createSprite(this, "MS_title_1.png", {389.99f * fx, 726.32f * fy}, fx, fy, 20);

    loadingText = Label::createWithTTF("Loading Ads...", "BD_Cartoon_Shout_0.ttf", 50);
    loadingText->setPosition(390 * fx, 137 * fy);
    loadingText->setScale(fx, fy);
    loadingText->setTextColor({0, 0, 0, 255});
    addChild(loadingText, 20);

    progressBack = createSprite(this, "Progress_back.png", {384 * fx, 234 * fy}, fx, fy, 2);

    progressBar = ProgressTimer::create(Sprite::create("Progress_bar.png"));
    progressBar->setType(ProgressTimer::Type::BAR);
    progressBar->setMidpoint({0, 1});
    progressBar->setBarChangeRate({1, 0});
    progressBar->setPercentage(0);
    progressBar->setPosition(384 * fx, 234 * fy);
    addChild(progressBar, 3);
    // Lasts as long as the ReplaceScene delay below, so the bar is full just as the screen leaves;
    // change both numbers together. It shows elapsed time, not real loading progress.
    progressBar->runAction(ProgressFromTo::create(5.0f, 0, 100));

    // The listener only keeps the touch point: nothing here answers a tap, and key handling is
    // never switched on, so the back key cannot cut the advertisement short.
    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = false, .bannerFit = true});

    scheduleOnce([this](float) { Full_Add(); }, 2.0f, "Full_Add");
    scheduleOnce([this](float) { ReplaceScene(); }, 5.0f, "ReplaceScene");
    return true;
}

void loading_add::Full_Add() { BridgeClass::admobFullAd(); }

void loading_add::ReplaceScene() {
    // Any value other than 1, 2 or 3 falls through to the level map.
    switch (WichMinigame) {
    case 2: game::replaceWithScreen("Jigsaw_SubLevel", Transition::fade(1.0f)); break;
    case 1:
    case 3: game::replaceWithScreen("Minigame_Selection", Transition::fade(1.0f)); break;
    default: game::replaceWithScreen("Level_Screen", Transition::fade(1.0f)); break;
    }
}
