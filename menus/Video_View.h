// The story video: one short video in a decorated frame — the introduction after the title
// screen's play, a level's video after the level map, the closing video after the last level —
// then the story moves on. A skip button ends the video early.
#pragma once

#include "app/screen.h"
#include "engine/sprite.h"
#include "engine/ui/video_player.h"

#include <string>

class Video_View : public game::ScreenLayer {
public:
    static zel::Scene* createScene();
    bool init() override;

    void videoEventCallback(zel::Ref* sender, zel::ui::VideoPlayer::EventType event);
    void skipAction();
    void replaceToNext();

    // The video this screen plays for the current globals.
    static std::string videoForCurrentLevel();

    zel::ui::VideoPlayer* player = nullptr;
    zel::Sprite* frameRight = nullptr;
    zel::Sprite* frameLeft = nullptr;
    zel::Sprite* frameTop = nullptr;
    zel::Label* caption = nullptr;
    zel::Sprite* skipBtn = nullptr;

protected:
    void onTouchEnded(zel::Touch* touch) override;

private:
    // Set once the story has been sent on, so a late skip cannot send it twice.
    bool movedOn_ = false;
};
