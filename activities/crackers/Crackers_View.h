// Story level 7: against the night sky the child picks one of four firecrackers (bomb, spinning
// wheel, fountain tree, rocket), drags a sparkler to the oil lamp to light it, then touches it to
// the cracker's fuse; the cracker goes off, and after a fixed time the scene resets for the next
// pick. The rocket flies up and the whole scene scrolls to follow it. There is no end of its own:
// the child leaves through the in-game panel.
#pragma once

#include "app/Hand_Indication.h"
#include "app/screen.h"
#include "menus/setting_panel.h"
#include "engine/skeleton_node.h"
#include "engine/sprite.h"

class Crackers_View : public game::ScreenLayer {
public:
    static constexpr int kCrackers = 4;
    // Cracker numbers, also the tags of their buttons.
    static constexpr int kBomb = 1, kWheel = 2, kTree = 3, kRocket = 4;

    static zel::Scene* createScene();
    bool init() override;

    // Records the pick; setResetAll follows 1 s later.
    void setCracker(int n);
    // Prepares the scene for the picked cracker: the sparkler slides in, the hand points from the
    // fuse to the lamp.
    void setResetAll();
    // Ends a cracker: silence, the unlit poses, the layer back in place, the buttons back.
    void buttonReset();
    void crackerSoundPlay();
    void stopfuljadisound();
    // Keeps the panel in view while the layer scrolls down after the rocket.
    void SettingPostion();

    // Index n − 1 for cracker n.
    zel::Sprite* cracker_buttons[kCrackers] = {};
    zel::SkeletonAnimation* crackers[kCrackers] = {};
    zel::Sprite* bottle = nullptr;
    zel::SkeletonAnimation* sparkler = nullptr;
    // The burning tip, a child of the sparkler; it runs an action exactly while the sparkler burns.
    zel::Sprite* tip_marker = nullptr;
    zel::Sprite* flame_area = nullptr;
    zel::Sprite* fuse_area = nullptr;
    zel::SkeletonAnimation* lamp = nullptr;
    zel::Sprite* sky = nullptr;
    zel::Sprite* sky_above = nullptr;
    zel::Sprite* bulbs = nullptr;
    int current_cracker = 0;
    bool sparkler_held = false;
    int hand_shown = 0;
    unsigned sparkler_sound_id = 0;

    // Also in the registry pointers Crackers_setting and CV_Hint.
    setting_panel* panel = nullptr;
    Hand_Indication* hand = nullptr;

    // Authored places, before the screen-fit factors.
    static zel::Vec2 buttonHome(int n);
    static zel::Vec2 fusePosition(int n);
    static float resetSeconds(int n);
    static const zel::Vec2 kSparklerAway;    // off-screen right, where it waits and flies to
    static const zel::Vec2 kSparklerReady;   // where it slides in to
    static const zel::Vec2 kFlame;           // the lamp's flame
    static const zel::Vec2 kTipStart;        // raw, in the sparkler's space
    static const zel::Vec2 kTipBurnt;        // raw, in the sparkler's space
    static const zel::Vec2 kRocketHome;
    static const zel::Vec2 kUsedArea;        // raw: where a used flame or fuse area waits

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onTouchMoved(zel::Touch* touch) override;
    void onTouchEnded(zel::Touch* touch) override;
    void onTouchCancelled(zel::Touch* touch) override;
    // The in-game panel owns the back key here.
    void onBackKey() override {}

private:
    void buildBackdrop();
    void buildCrackers();
    void buildButtons();
    void lightSparkler();
    void fireCracker();
    void pickCracker(int n);
    // The 30 × 30 square round the sparkler's burning tip, in the layer's space.
    zel::Rect tipRect() const;

    game::RegistryPointer<setting_panel> panelClaim_;
    game::RegistryPointer<Hand_Indication> handClaim_;
};
