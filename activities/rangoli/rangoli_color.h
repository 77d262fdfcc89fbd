// Story level 6: the child colours a rangoli pattern with a pen and decorates it with oil lamps.
// Three tool icons open three strips: pattern pages, colours and lamps. Paint goes freely into an
// off-screen canvas; two clipping nodes let it show only inside the pattern's white areas, under
// the pattern's outline. Lamps land at random spots and can be dragged about. The level has no end
// of its own: the child leaves through the in-game panel.
#pragma once

#include "app/screen.h"
#include "app/registry_pointer.h"
#include "menus/setting_panel.h"
#include "engine/clipping_node.h"
#include "engine/render_texture.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"

namespace zel {
class SkeletonAnimation;
}

class rangoli_color : public game::ScreenLayer {
public:
    static constexpr int kPages = 15;
    static constexpr int kColours = 12;
    static constexpr int kLampKinds = 10;
    static constexpr int kMaxLamps = 21;
    // Thumbnail tags: pages 1..15, colours 16..27, lamps 31..40.
    static constexpr int kFirstColourTag = 16;
    static constexpr int kLastColourTag = 27;
    static constexpr int kFirstLampTag = 31;
    // Tools, as set by the icons.
    static constexpr int kPagesTool = 1, kColoursTool = 2, kLampsTool = 3;

    static zel::Scene* createScene();
    bool init() override;

    // The clipping arrangement of `current_page`: the mask and outline take its images, and a new
    // background covers everything but the page's white areas.
    void setup();
    // Every thumbnail's listener; acts when a touch ends on it.
    void onButtonClick(zel::Ref* sender, zel::ui::TouchEventType type);
    // Places one lamp of `lamp_kind` at a random spot.
    void create_spine();
    // The painting sound's guard is over.
    void Sound_Allow();

    // The palette colour of tag 16..27 (anything else: the first colour).
    zel::Color3B paletteColour(int tag) const;

    int current_page = 1;
    int current_colour = kFirstColourTag;
    int active_tool = 0;
    int last_tag = 0;
    zel::Color3B palette[kColours] = {};

    zel::Sprite* mask = nullptr;
    zel::Sprite* outline = nullptr;
    zel::RenderTexture* canvas = nullptr;
    zel::Sprite* brush = nullptr;
    zel::Sprite* pen = nullptr;
    zel::Sprite* pen_tip = nullptr;
    // icons[1..3]; [0] unused, so the index is the tool.
    zel::Sprite* icons[4] = {};
    zel::ui::ScrollView* page_strip = nullptr;
    zel::ui::ScrollView* colour_strip = nullptr;
    zel::ui::ScrollView* lamp_strip = nullptr;

    zel::ClippingNode* pattern_clip = nullptr;
    zel::ClippingNode* background_clip = nullptr;
    zel::Node* stencil_holder = nullptr;

    // lamps[1..lamp_count]; [0] unused, so the index is the lamp's number.
    zel::SkeletonAnimation* lamps[kMaxLamps + 1] = {};
    int lamp_count = 0;
    int lamp_kind = 0;
    int grabbed_lamp = 0;

    bool pencil_sound_on = false;
    unsigned pencil_sound_id = 0;

    // Also in the registry pointer rangoli_setting.
    setting_panel* panel = nullptr;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onTouchMoved(zel::Touch* touch) override;
    void onTouchEnded(zel::Touch* touch) override;
    void onTouchCancelled(zel::Touch* touch) override;
    // The back key does nothing here; the in-game panel answers it.
    void onBackKey() override {}

private:
    zel::ui::ScrollView* buildStrip(const char* imagePattern, int count, int firstTag, int accStart, float advance,
                                    float innerWidths, float y);
    zel::ui::ScrollView* stripOfTool(int tool) const;
    void chooseTool(int tool);
    void paintStroke(const zel::Vec2& from, const zel::Vec2& to);
    void followWithSound(const zel::Vec2& p);
    void grabLampsUnder(const zel::Vec2& p);
    void dragGrabbedLamp(const zel::Vec2& p);
    void liftFinger();

    game::RegistryPointer<setting_panel> panelClaim_;
    // The finger that is painting or dragging; a second finger is not taken meanwhile.
    int fingerId_ = -1;
};
