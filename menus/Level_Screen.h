// The level map: one large picture per story level, shown one at a time, arrows to flip between
// them and a home button. Tapping an unlocked picture unlocks the next level and plays the chosen
// level's story video.
#pragma once

#include "app/screen.h"
#include "engine/sprite.h"

#include <array>

class Level_Screen : public game::ScreenLayer {
public:
    static zel::Scene* createScene();
    bool init() override;

    void Replace_Home();
    void Replace_PlayArea();

    zel::Sprite* bg = nullptr;
    zel::Sprite* light = nullptr;
    // Indexed by level, 1..8 (element 0 stays null). A picture is unlocked while its opacity is
    // 255 and locked at 160.
    std::array<zel::Sprite*, 9> levelPics{};
    // Enabled while their opacity is 255; 180 marks an end of the range at creation, 150 after a flip.
    zel::Sprite* arrowNext = nullptr;
    zel::Sprite* arrowPrev = nullptr;
    zel::Sprite* homeBtn = nullptr;
    zel::ParticleSystem* tapParticle = nullptr;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onTouchEnded(zel::Touch* touch) override;
    void onBackKey() override;

private:
    // +1 flips to the next level, −1 to the previous one.
    void flip(int direction);
    void enterLevel(int level);
};
