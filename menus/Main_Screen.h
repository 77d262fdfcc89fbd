// The title screen: festival title, character, looping fireworks, and the play, mini-game, sound,
// rate and more-games buttons. The back key asks the host for its exit prompt.
#pragma once

#include "app/screen.h"
#include "engine/sprite.h"

class Main_Screen : public game::ScreenLayer {
public:
    static zel::Scene* createScene();
    bool init() override;

    void Blash_Fire();
    void Blash_FireColor();
    void playVideo();
    void replace_Minigame();
    void MoreAppCall();

    zel::Sprite* bg = nullptr;
    zel::Sprite* fireBlast = nullptr;
    zel::Sprite* fireColor = nullptr;
    // Its opacity doubles as a busy flag: 255 idle, 250 while its tap animation runs.
    zel::Sprite* title = nullptr;
    zel::Sprite* playBtn = nullptr;
    zel::Sprite* soundBtn = nullptr;
    zel::Sprite* starBtn = nullptr;
    zel::Sprite* moreAppBtn = nullptr;
    zel::Sprite* minigameBtn = nullptr;
    zel::Sprite* character = nullptr;
    zel::ParticleSystem* tapParticle = nullptr;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onBackKey() override;

private:
    // Scale down by 0.1 and back within 0.4 s, then `then`.
    void pressPulse(zel::Node* button, std::function<void()> then);
    void toggleSound();
};
