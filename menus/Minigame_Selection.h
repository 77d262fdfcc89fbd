// The mini-game menu: three large pictures — fruit slicing, jigsaw, spot the difference — flipped
// through with two arrows; tapping the one shown starts it. Home and the back key go to the level map.
#pragma once

#include "app/screen.h"
#include "engine/sprite.h"

#include <array>

class Minigame_Selection : public game::ScreenLayer {
public:
    static zel::Scene* createScene();
    bool init() override;

    void Replace_Home();
    void ReplaceScene();

    zel::Sprite* bg = nullptr;
    // Indexed 1..3 (element 0 stays null). Only the selected one has scale 1; the others are
    // shrunk to nothing.
    std::array<zel::Sprite*, 4> gamePics{};
    // Enabled while their opacity is 255, disabled at 150.
    zel::Sprite* arrowNext = nullptr;
    zel::Sprite* arrowPrev = nullptr;
    zel::Sprite* homeBtn = nullptr;
    zel::ParticleSystem* tapParticle = nullptr;
    // The picture shown, 1..3.
    int selected = 1;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onBackKey() override;

private:
    void flip(int direction);
};
