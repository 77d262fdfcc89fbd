// The in-game panel every activity carries: a settings button that unfolds rate, menu and sound
// buttons, a bouncing shortcut to the mini-game menu, the exit popup (menu button or back key) and
// the completion popup the mini-games end with.
#pragma once

#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "app/registry_pointer.h"

class setting_panel : public zel::Layer {
public:
    // Null if creation fails. Reads `how_open`, `isSound`, `SettingHeight` and `isIphon5`.
    static setting_panel* create();
    bool init() override;

    // The activity is finished: unfold if folded, and make the menu button pulse for ever so the
    // child leaves through it.
    void OpenSetting_Pannal();
    // Shows the completion popup after `delay` s: 1 plain (menu only), 2 won (stars, menu, next),
    // 3 failed (menu, replay).
    void Set_btn_position(int type, float delay);
    void display_star(int count, float delay);

    // The menu button: opens the exit popup after its press pulse.
    void levelAction();
    void ShowExitPopup();
    // Exit widgets and the mini-game button; acts on releases only, by the sender's tag.
    void onButtonClick(zel::Ref* sender, zel::ui::TouchEventType type);

    void settingAction();
    void shareAction();
    void soundAction();
    void SettingON();
    void SettingOFF();
    void enable_setting();
    void enableAllButton();
    void KeyBackOn();

    void replay_action();
    void level_action();
    void next_action();

    void onKeyReleased(int keyCode) override;
    void onExit() override;

    // Slot 0 is the settings button's place, where the other three rest while folded.
    zel::Vec2 btnPos[4];
    zel::MenuItemImage* settingBtn = nullptr;
    zel::MenuItemImage* rateBtn = nullptr;
    zel::MenuItemImage* menuBtn = nullptr;
    zel::MenuItemImage* panelSoundBtn = nullptr;
    zel::Menu* settingHolder = nullptr;
    zel::Menu* rateHolder = nullptr;
    zel::Menu* menuHolder = nullptr;
    zel::Menu* soundHolder = nullptr;
    // Activities may move it; the mini-games park it.
    zel::ui::Button* minigameBtn = nullptr;
    bool isOpen = false;
    int lastTag = -1;
    // The last touch, GL coordinates; recorded only.
    zel::Vec2 touchPoint;

    // Completion popup.
    zel::MenuItemImage* popupShade = nullptr;
    zel::Menu* popupShadeHolder = nullptr;
    zel::Sprite* popup = nullptr;
    zel::Vec2 starPos[3];
    zel::Sprite* starBack[3] = {};
    zel::Sprite* starFill[3] = {};
    zel::Menu* popupButtons = nullptr;
    zel::MenuItemImage* replayBtn = nullptr;
    zel::MenuItemImage* popupMenuBtn = nullptr;
    zel::MenuItemImage* nextBtn = nullptr;

    // Exit popup: everything in it collapses with the layer's scale 0 while hidden, so none of it
    // can be hit.
    zel::Layer* exitLayer = nullptr;
    zel::ui::Button* exitShade = nullptr;
    zel::ui::Button* exitYes = nullptr;
    zel::ui::Button* exitNo = nullptr;
    zel::ui::Button* exitMore = nullptr;
    zel::Sprite* exitText = nullptr;

private:
    void createDropDown();
    void createCompletionPopup();
    void createExitPopup();
    void createMinigameButton();
    // The drop-down slides out (rate, menu, sound); both holders' enable callbacks after `enableAfter`.
    void unfold(float pulseStep, float enableAfter);
    void setDropDownEnabled(bool enabled);
    void stopDropDownMoves();
    void closeExitPopup();
    // While a popup is up nothing beneath it takes a touch: the exit popup over everything, else
    // the completion popup (its shade takes what its buttons do not).
    void updateTouchOwner();
    // A replacement of this panel's scene is under way: nothing may open on the way out.
    bool beingLeft() const;
    bool completionShown_ = false;
};

namespace game {

// How a screen carries its panel.
struct PanelPlacement {
    int z = 100;
    // The screen answers the back key itself; the panel's own handling would act on the same key
    // a second time.
    bool screenOwnsBackKey = false;
    // The mini-game shortcut belongs to the story activities; the mini-games park it.
    bool parkMinigameButton = false;
};

// Builds the in-game panel, adds it to `screen` and points `global` at it for as long as `claim`
// (a member of the screen) lives. Null when the panel fails to build: the screen plays on
// without it.
setting_panel* attachPanel(zel::Node* screen, RegistryPointer<setting_panel>& claim, setting_panel*& global,
                           const PanelPlacement& placement = {});

} // namespace game
