/*
 * Builds the numbered level boxes for the category left in JigsawDifficulty and records the tapped
 * level in JigsawLevel before the puzzle screen opens. init asks unlockedInChosenCategory once and
 * stores the answer as box opacity, and onTouchBegan judges taps by that opacity, not by the
 * counters. A box's array index is its level number minus one in both directions.
 */
#include "minigames/jigsaw/Jigsaw_SubLevel.h"

#include "app/effects.h"
#include "app/globals.h"
#include "minigames/jigsaw/jigsaw_menu.h"

#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(Jigsaw_SubLevel)

namespace {
constexpr int kPerRow = 5;
constexpr float kFirstX = 110, kStepX = 140, kFirstY = 850, kStepY = 170;
const Color4B kNumberColour{135, 43, 23, 255};

// Each category has its own counter. The fallback equals the number of levels, so the test in init
// dims no box.
int unlockedInChosenCategory() {
    switch (JigsawDifficulty) {
    case 1: return UnlockedJigsawEasy;
    case 2: return UnlockedJigsawNormal;
    case 3: return UnlockedJigsawHard;
    default: return Jigsaw_SubLevel::kLevels;  // no category: nothing is dimmed
    }
}
} // namespace

Scene* Jigsaw_SubLevel::createScene() { return game::createScreenScene<Jigsaw_SubLevel>(); }

// Index 7 is row 1, column 2, which gives x 110 + 2 * 140 = 390 and y 850 - 170 = 680. Index 20
// takes the special branch: x is 110 + 2 * 140 - 60 = 330 and y is 850 - 4 * 170 = 170; index 21
// follows at x 470.
Vec2 Jigsaw_SubLevel::boxPosition(int index) {
    const int row = index / kPerRow;
    const float y = kFirstY - kStepY * static_cast<float>(row);
    if (index >= 4 * kPerRow)  // levels 21 and 22 under levels 3 and 4, moved 60 to the left
        return {kFirstX + kStepX * static_cast<float>(index - 4 * kPerRow + 2) - 60, y};
    return {kFirstX + kStepX * static_cast<float>(index % kPerRow), y};
}

bool Jigsaw_SubLevel::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    // Clears the level chosen on an earlier visit; a tap on an open box sets it again.
    JigsawLevel = 0;
    bg = createSprite(this, "Zelvora_Fruit_Bg.png", {384 * fx, 512 * fy}, fx, fy, 0);

    const int unlocked = unlockedInChosenCategory();
    for (int i = 0; i < kLevels; ++i) {
        const int level = i + 1;
        Sprite* box = createSprite(this, "Jigsaw_LevelBox.png", {0, 0}, 1, 1, 1);
        const Size& size = box->getContentSize();
        Label* number = Label::createWithTTF(std::to_string(level), "LuckiestGuy_3.ttf", 50);
        number->setScale(1);
        number->setTextColor(kNumberColour);
        number->setPosition(size.width / 2, size.height / 2 - 10);
        box->addChild(number);
        box->setPosition(boxPosition(i));
        // With 7 levels unlocked, boxes 8 to 22 are dimmed and unlockedAndShown turns their taps
        // away.
        if (level > unlocked) box->setOpacity(130);
        levelBoxes[static_cast<std::size_t>(i)] = box;
        levelLabels[static_cast<std::size_t>(i)] = number;
    }

    tapParticle = createParkedParticle(this, "toolComplete.plist", fx, fy, 20);
    backBtn = createSprite(this, "Btn_Menu.png", {65 * fx, 959 * fy}, fx, fy, 0);

    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = true});
    return true;
}

bool Jigsaw_SubLevel::onTouchBegan(Touch*) {
    if (hits(backBtn)) {
        Tap_Sound();
        Touch_Disable();
        jigsaw::pulseThen(backBtn, [this] { Replace_Home(); });
        return true;
    }
    for (int i = 0; i < kLevels; ++i) {
        Sprite* box = levelBoxes[static_cast<std::size_t>(i)];
        if (!hits(box) || !jigsaw::unlockedAndShown(box)) continue;
        Scale_In_out(box, 0.2f, 1);
        Tap_Sound();
        Touch_Disable();
        JigsawLevel = i + 1;
        scheduleOnce([this](float) { ReplaceScene(); }, 1.0f, "ReplaceScene");
        tapParticle->setPosition(box->getPosition());
        tapParticle->resetSystem();
        break;
    }
    return true;
}

void Jigsaw_SubLevel::onBackKey() { Replace_Home(); }

void Jigsaw_SubLevel::ReplaceScene() { game::replaceWithScreen("Jigsaw_Puzzle", Transition::fade(1.0f)); }

void Jigsaw_SubLevel::Replace_Home() { game::replaceWithScreen("Jigsaw_Selection", Transition::fade(1.0f)); }
