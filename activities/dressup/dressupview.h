// Story level 5, dress-up: the girl made up in level 4 stands in the middle; a panel on the left
// lists the festive items of the category chosen on the strip at the bottom (dress, bangles,
// earrings, necklace, shoes, hair, lamp, bindi). A thumbnail puts its item on her with a sparkle,
// the same thumbnail takes it off again. Once item numbers 1 to 8 have each been worn the panel
// opens under falling stars.
#pragma once

#include "app/Hand_Indication.h"
#include "app/registry_pointer.h"
#include "app/screen.h"
#include "engine/skeleton_node.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"
#include "menus/setting_panel.h"

#include <string>

class dressupview : public game::ScreenLayer {
public:
    // Arrays are indexed as the game counts: categories 1..8, items 1..10, lamps 1..10 (slot 0 unused).
    static constexpr int kCategories = 8;
    static constexpr int kSlots = 10;      // thumbnails per list
    static constexpr int kNamedItems = 8;  // items with art; slots 9 and 10 stay blank
    static constexpr int kLamps = 10;
    enum Category { DRESS = 1, BANGLES, EARRING, NECKLACE, SHOES, HAIR, LAMP, BINDI };
    // Thumbnail j of category c has tag kThumbTagStep × c + j.
    static constexpr int kThumbTagStep = 100;

    static zel::Scene* createScene();
    bool init() override;

    // Every category button and thumbnail; acts when a touch ends on it.
    void onButtonClick(zel::Ref* sender, zel::ui::TouchEventType type);
    // Shows the list of the pressed category (acts only for category buttons).
    void show_panel();
    // Puts item `item` of the shown category on the girl.
    void changeTexture(int item);
    // A praise sound half the time.
    void Appriciation();
    // Every 0.2 s: item numbers 1 to 8 all worn once open the panel, once.
    void CheckViewDone();

    // The worn node of a category.
    zel::Sprite* wornNode(int category) const;
    // Shows lamp pair `k` at the average scale times `factor`.
    void showLampPair(int k, float factor = 1.0f);
    void hideLampPair(int k);

    zel::Layer* character_layer = nullptr;
    zel::Sprite* dress = nullptr;
    zel::Sprite* bangles = nullptr;
    zel::Sprite* earring = nullptr;
    zel::Sprite* necklace = nullptr;
    zel::Sprite* shoes = nullptr;
    zel::Sprite* hair = nullptr;
    zel::Sprite* diva = nullptr;  // kept at scale 0: the lamp shows through its animations
    zel::Sprite* bindi = nullptr;
    // The made-up face.
    zel::Sprite* eyeball = nullptr;
    zel::Sprite* blush = nullptr;
    zel::Sprite* eyeshadow = nullptr;
    zel::Sprite* eyelash = nullptr;
    zel::Sprite* lips = nullptr;

    zel::SkeletonAnimation* diva_anim_a[kLamps + 1] = {};
    zel::SkeletonAnimation* diva_anim_b[kLamps + 1] = {};

    zel::Sprite* panel = nullptr;
    zel::ui::ScrollView* category_strip = nullptr;
    zel::ui::Button* category_buttons[kCategories + 1] = {};
    float category_rest_y[kCategories + 1] = {};
    zel::ui::ScrollView* item_lists[kCategories + 1] = {};
    int item_count[kCategories + 1] = {};
    zel::ui::Button* thumbs[kCategories + 1][kSlots + 1] = {};
    std::string thumb_names[kCategories + 1][kSlots + 1];
    std::string part_names[kCategories + 1][kSlots + 1];

    int selected_category = 1;
    int last_tag = 0;
    int last_item = 0;
    bool worn[kCategories + 1][kSlots + 1] = {};
    bool category_used[kCategories + 1] = {};
    bool item_used[kSlots + 1] = {};
    bool final_burst_done = false;
    bool completed = false;

    zel::ParticleSystem* tool_complete_fx = nullptr;
    zel::ParticleSystem* final_fx = nullptr;

    // Also in the registry pointers setting_DressUpArbic and dressup_indication.
    setting_panel* setting = nullptr;
    Hand_Indication* indication = nullptr;

protected:
    // The layer's own back-key handling goes off; the panel answers the key itself.
    void onBackKey() override;

private:
    void buildFace();
    void buildWornNodes();
    void buildLamps();
    void buildLists();
    // Stacks the shown list's thumbnails from its top and scrolls it to its bottom.
    void layOutShownList();
    void takeOff(int category, int item);
    // The global that remembers a category's choice across screens.
    static int& chosenGlobal(int category);

    game::RegistryPointer<setting_panel> panelClaim_;
    game::RegistryPointer<Hand_Indication> handClaim_;
};
