// Story level 8, the last of the story: the child wraps a gift in five steps — a box, a ribbon, a
// sticker, a wrapping paper and a bow — each with its own tool along the top. A tool opens a strip
// of five thumbnails; choosing one puts that part on the gift and unlocks the next tool. Done
// appears once the ribbon tool has been opened and ends the story with the closing video. The
// screen carries its own menu and Done buttons instead of the in-game panel.
#pragma once

#include "app/Hand_Indication.h"
#include "app/screen.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"

#include <string>

class GiftView : public game::ScreenLayer {
public:
    static constexpr int kTools = 5;
    static constexpr int kThumbs = 5;
    // Tools in the order they unlock.
    static constexpr int kBoxTool = 0, kRibbonTool = 1, kStickerTool = 2, kPatternTool = 3, kBowTool = 4;
    // The tool whose strip counts as open before the child has touched any.
    static constexpr int kNoToolYet = 2;
    // A tool icon can be opened only at full opacity; locked icons wait at this one.
    static constexpr int kLockedOpacity = 150;

    static zel::Scene* createScene();
    bool init() override;

    // Listener of every thumbnail (tag 10 × tool + index); acts when a touch ends on one.
    void touchEvent(zel::Ref* sender, zel::ui::TouchEventType type);
    void levelAction();
    void doneAction();
    // Leaves the scene, without a transition: to the story video from the last level (or once
    // Done has set the level past it), otherwise to the ad loading screen. Runs once.
    void replace_level();
    void Appriciation();

    // The file a thumbnail of `tool` shows at creation, and the ribbon thumbnails once a box is chosen.
    static std::string thumbFile(int tool, int middle, int index);
    // The image of part `tool` for thumbnail `index` with box `box` chosen (all from 0).
    static std::string itemFile(int tool, int box, int index);

    int current_tool = kNoToolYet;
    int box_choice = 0;
    zel::Sprite* tool_icons[kTools] = {};
    zel::ui::ScrollView* tool_strips[kTools] = {};
    zel::ui::Button* thumbs[kTools][kThumbs] = {};
    zel::Sprite* item_sprites[kTools] = {};
    zel::ParticleSystem* tool_complete_fx = nullptr;
    zel::MenuItemImage* menu_button = nullptr;
    zel::MenuItemImage* done_button = nullptr;
    zel::Menu* menu_holder = nullptr;
    zel::Menu* done_holder = nullptr;
    zel::Sprite* background = nullptr;
    zel::Sprite* bottom_panel = nullptr;
    zel::Sprite* top_panel = nullptr;
    // Also in the registry pointer Gift_Hint.
    Hand_Indication* hand = nullptr;

    // Done, the menu button or the back key has sent the child on; the other ways out are shut.
    bool isLeaving() const { return leaving_; }

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onBackKey() override;

private:
    void buildTool(int tool);
    void openTool(int tool);
    void pulseOnce(zel::Node* icon);

    game::RegistryPointer<Hand_Indication> handClaim_;
    bool leaving_ = false;
    bool replaced_ = false;
};
