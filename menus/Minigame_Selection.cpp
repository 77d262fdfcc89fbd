/*
 * Shows one of three mini-game pictures stacked at the same spot: the selected one rests at scale
 * 1 and the others at 0. The arrows go through flip, which changes selected and swaps the scales.
 * A tap on the visible picture writes WichMinigame, and ReplaceScene reads it one second later to
 * open the matching game. Taps are handled at touch-down, and touch is switched off while a flip
 * or a tapped button's scene change is pending.
 */
#include "menus/Minigame_Selection.h"

#include "app/effects.h"
#include "app/globals.h"

#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(Minigame_Selection)

namespace {
// A fourth game would also need a larger gamePics, whose indexes stop at 3, and its own case in
// ReplaceScene.
constexpr int kGames = 3;
} // namespace

Scene* Minigame_Selection::createScene() { return game::createScreenScene<Minigame_Selection>(); }

bool Minigame_Selection::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    selected = 1;
    bg = createSprite(this, "Zelvora_Fruit_Bg.png", {384 * fx, 512 * fy}, fx, fy, 0);
    for (int k = 1; k <= kGames; ++k)
        gamePics[static_cast<std::size_t>(k)] =
            createSprite(this, "MiniGameSelectionL" + std::to_string(k) + ".png", {384 * fx, 556 * fy}, 0, 0, 1);
    gamePics[1]->setScale(1);

    arrowNext = createSprite(this, "MiniGameSelectionBtn.png", {699 * fx, 561 * fy}, 1, 1, 1);
    arrowPrev = createSprite(this, "MiniGameSelectionBtn.png", {69 * fx, 561 * fy}, 1, 1, 1);
    arrowPrev->setFlippedX(true);
    // Picture 1 has none before it, and 150 fails the test for exactly 255 in onTouchBegan, which
    // disables the arrow.
    arrowPrev->setOpacity(150);

    homeBtn = createSprite(this, "Btn_Menu.png", {65 * fx, 959 * fy}, fx, fy, 0);

    tapParticle = createParkedParticle(this, "toolComplete.plist", fx, fy, 20);

    // Input stays on: the incoming transition already blocks it.
    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = true});
    return true;
}

bool Minigame_Selection::onTouchBegan(Touch*) {
    const float fx = game::fitX(), fy = game::fitY();
    if (hits(homeBtn)) {
        Tap_Sound();
        Touch_Disable();
        homeBtn->runAction(Sequence::create({ScaleTo::create(0.3f, 1.1f * fx, 1.1f * fy), ScaleTo::create(0.3f, fx, fy),
                                             CallFunc::create([this] { Replace_Home(); })}));
    }
    auto usable = [](const Node* arrow) { return arrow->getOpacity() == 255 && arrow->getNumberOfRunningActions() == 0; };
    if (hits(arrowNext) && usable(arrowNext))
        flip(+1);
    else if (hits(arrowPrev) && usable(arrowPrev))
        flip(-1);

    for (int k = 1; k <= kGames; ++k) {
        Sprite* pic = gamePics[static_cast<std::size_t>(k)];
        // A shrunk picture's box is a single point at the centre; it must not catch a tap there.
        const Rect box = pic->getBoundingBox();
        if (box.size.width <= 0 || box.size.height <= 0) continue;
        if (hits(pic) && pic->getOpacity() == 255) {
            Tap_Sound();
            tapParticle->setPosition(pic->getPosition());
            tapParticle->resetSystem();
            // Stored before the timer is set because ReplaceScene takes no argument; with touch
            // off, no other tap can change the choice in that second.
            WichMinigame = k;
            Touch_Disable();
            scheduleOnce([this](float) { ReplaceScene(); }, 1.0f, "ReplaceScene");
            break;
        }
    }
    return true;
}

void Minigame_Selection::flip(int direction) {
    const int next = selected + direction;
    if (next < 1 || next > kGames) return;
    selected = next;
    Tap_Sound();
    // Added after the shrinking, the growth of the new picture is applied last in every frame.
    for (int k = 1; k <= kGames; ++k) gamePics[static_cast<std::size_t>(k)]->runAction(ScaleTo::create(0.2f, 0));
    // Traced from 1 to 2: at 0.1 s picture 1 has shrunk to 0.5 and picture 2 has grown to 0.25;
    // picture 1 is gone at 0.2 s and picture 2 is full size at 0.4 s, before touch returns at 0.5
    // s.
    gamePics[static_cast<std::size_t>(selected)]->runAction(ScaleTo::create(0.4f, 1));

    Sprite* tapped = direction > 0 ? arrowNext : arrowPrev;
    Scale_In_out(tapped, 0, 1);
    Touch_Disable();
    scheduleOnce([this](float) { Touch_Enable(); }, 0.5f, "Touch_Enable");
    // After a step there is a picture to go back to, so the opposite arrow is enabled without a
    // test; the tapped one dims on reaching 3 or 1.
    if (direction > 0) {
        arrowPrev->setOpacity(255);
        if (selected == kGames) arrowNext->setOpacity(150);
    } else {
        arrowNext->setOpacity(255);
        if (selected == 1) arrowPrev->setOpacity(150);
    }
}

void Minigame_Selection::onBackKey() { game::replaceWithScreen("Level_Screen", Transition::fade(1.0f)); }

// ---- Moving on --------------------------------------------------------------------------------

void Minigame_Selection::Replace_Home() { game::replaceWithScreen("Level_Screen", Transition::fade(1.0f)); }

void Minigame_Selection::ReplaceScene() {
    // A tap stores 1, 2 or 3. The 0 that the level map stores matches no case and would leave this
    // screen in place.
    switch (WichMinigame) {
    case 3:
        // Spot the difference always starts again from its first picture.
        which_level_start = 1;
        game::replaceWithScreen("spot_the_difference", Transition::fade(1.0f));
        break;
    case 2: game::replaceWithScreen("Jigsaw_Selection", Transition::fade(1.0f)); break;
    case 1: game::replaceWithScreen("Zelvora_fruit_ninja", Transition::fade(1.0f)); break;
    default: break;
    }
}
