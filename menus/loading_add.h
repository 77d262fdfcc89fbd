// The ad loading screen: five seconds of title art, "Loading Ads..." and a filling bar, a
// full-screen advertisement asked for after two, then back to where the child came from: the
// level map, the mini-game menu or the jigsaw level menu. Touches and the back key do nothing here.
#pragma once

#include "app/screen.h"
#include "engine/sprite.h"
#include "engine/ui/progress.h"

class loading_add : public game::ScreenLayer {
public:
    static zel::Scene* createScene();
    bool init() override;

    void Full_Add();
    void ReplaceScene();

    zel::Sprite* bg = nullptr;
    zel::Sprite* title = nullptr;
    zel::Label* loadingText = nullptr;
    zel::Sprite* progressBack = nullptr;
    zel::ProgressTimer* progressBar = nullptr;
};
