// The jigsaw category menu: three picture categories (easy, normal, hard) spin in one after the
// other; those not yet unlocked are dimmed and ignore taps. Back leads to the mini-game menu.
#pragma once

#include "app/screen.h"
#include "engine/sprite.h"

#include <array>

class Jigsaw_Selection : public game::ScreenLayer {
public:
    static zel::Scene* createScene();
    bool init() override;

    // Opens the level menu of the chosen category.
    void ReplaceScene();
    // Back to the mini-game menu.
    void Replace_Home();

    zel::Sprite* bg = nullptr;
    // Index 0..2 for categories 1..3. Unlocked while the opacity is exactly 255; locked ones have 130.
    std::array<zel::Sprite*, 3> modeButtons{};
    zel::Sprite* backBtn = nullptr;
    zel::ParticleSystem* tapParticle = nullptr;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onBackKey() override;
};
