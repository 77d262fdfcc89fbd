// The jigsaw level menu: the 22 levels of the chosen category as numbered boxes, those beyond the
// category's unlocked count dimmed and inert. Back leads to the category menu.
#pragma once

#include "app/screen.h"
#include "engine/sprite.h"

#include <array>

class Jigsaw_SubLevel : public game::ScreenLayer {
public:
    static constexpr int kLevels = 22;

    static zel::Scene* createScene();
    bool init() override;

    // Opens the puzzle of the chosen level.
    void ReplaceScene();
    // Back to the category menu.
    void Replace_Home();

    // Where box `index` (0..21) stands, in design units; rows of five, 170 apart, and the last two
    // levels centred under the middle of the row above.
    static zel::Vec2 boxPosition(int index);

    zel::Sprite* bg = nullptr;
    // Index 0..21 for levels 1..22. Unlocked while the opacity is exactly 255; locked ones have 130.
    std::array<zel::Sprite*, kLevels> levelBoxes{};
    std::array<zel::Label*, kLevels> levelLabels{};
    zel::Sprite* backBtn = nullptr;
    zel::ParticleSystem* tapParticle = nullptr;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onBackKey() override;
};
