// Story level 2: the child picks one of ten greeting-card designs from a sliding strip of
// thumbnails and types a name onto the card; when the keyboard closes the falling stars play and
// the in-game panel opens. Every close of the keyboard completes the level again.
#pragma once

#include "app/Hand_Indication.h"
#include "app/screen.h"
#include "menus/setting_panel.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text_field.h"

class card_view : public game::ScreenLayer {
public:
    static constexpr int kCards = 10;
    static constexpr int kPanelButtonTag = 11;
    static constexpr int kNameLimit = 20;

    static zel::Scene* createScene();
    bool init() override;

    // Thumbnails (tags 1 to 10) and the panel button (tag 11); acts on releases only.
    void onButtonClick(zel::Ref* sender, zel::ui::TouchEventType type);
    // The name field: digits typed after a name are taken back out; the keyboard closing ends
    // the level.
    void AgeFieldEvent(zel::Ref* sender, zel::ui::TextFieldEventType type);

    zel::Sprite* card_sprite = nullptr;
    zel::Sprite* panel_bg = nullptr;
    zel::ui::Button* panel_button = nullptr;
    int selected_tag = 0;
    int panel_hidden = 0;
    zel::ui::TextField* name_field = nullptr;
    zel::ui::ScrollView* thumb_strip = nullptr;
    zel::ui::Button* thumbs[kCards] = {};

    // Also in the registry pointers Cardview_setting and card_view_hand.
    setting_panel* panel = nullptr;
    Hand_Indication* hand = nullptr;

protected:
    void onBackKey() override;

private:
    void buildStrip();
    void togglePanel();
    game::RegistryPointer<setting_panel> panelClaim_;
    game::RegistryPointer<Hand_Indication> handClaim_;
};
