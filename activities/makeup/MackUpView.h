// Story level 4: the girl from the spa sits above a long strip of one hundred thumbnails, ten
// styles in each of ten categories. A tap puts a style on her face, a second tap on the chosen one
// takes it off again; the choices live in the ten makeup globals, which the dress-up level and the
// next visit here read. Once every category has been chosen in a visit, the panel opens.
#pragma once

#include "app/Hand_Indication.h"
#include "app/registry_pointer.h"
#include "app/screen.h"
#include "engine/sprite.h"
#include "menus/setting_panel.h"

#include <string>

class MackUpView : public game::ScreenLayer {
public:
    static constexpr int kCategories = 10;
    static constexpr int kStyles = 10;
    static constexpr int kThumbs = kCategories * kStyles;
    // How far left the strip may be dragged (times fx): the last thumbnail then sits at the right.
    static constexpr float kStripLeftLimit = -13502;
    // Where the strip starts its slide in, unscaled.
    static constexpr float kStripStartX = -14592;
    // A move longer than this in one step is a swipe of the strip, not a tap.
    static constexpr float kTapSlop = 20;

    // Category_Done values.
    static constexpr int kNeverChosen = 0, kChosen = 1, kCompletedHere = 3;

    static zel::Scene* createScene();
    bool init() override;

    // Tag of style n (1..10) of category c.
    static constexpr int thumbTag(int c, int n) { return categoryBase(c) + n; }
    static constexpr int categoryBase(int c) { return 100 + 110 * c; }
    // The category of a thumbnail's tag, −1 for none.
    static int categoryOfTag(int tag);
    // Index into Thumbs of style n (1..10) of category c.
    static constexpr int thumbIndex(int c, int n) { return 10 * c + (n - 1); }
    // The layout cursor: x (design units) of every thumbnail, index as Thumbs, from the widths of
    // the thumbnail images in points.
    static void layoutThumbs(const float (&widths)[kThumbs], int (&x)[kThumbs]);
    // The global that holds category c's choice (0 = bare).
    static int& categoryGlobal(int c);
    // The image category c shows on the face for `style` (0 = bare).
    static std::string styleFile(int c, int style);
    static std::string thumbFile(int c, int n);

    // One per category, called with the tapped thumbnail's tag.
    void EyeBallChange(int tag);
    void EyeLashChange(int tag);
    void EyeShadowChange(int tag);
    void BlushChange(int tag);
    void LipsChange(int tag);
    void EaringChange(int tag);
    void NaclashChange(int tag);
    void HairChange(int tag);
    void TikaChange(int tag);
    void NathChange(int tag);

    zel::Sprite* Makeup_Bg = nullptr;
    zel::Layer* Face_Layer = nullptr;
    // Index = category.
    zel::Sprite* Style_Sprites[kCategories] = {};
    zel::Sprite* Thumb_Bar = nullptr;
    // Only its x changes.
    zel::Layer* Thumb_Strip = nullptr;
    zel::Sprite* Thumbs[kThumbs] = {};
    int Category_Done[kCategories] = {};
    bool Tap_Armed = false;
    bool Strip_Drag = false;
    zel::Vec2 Touch_Pos;
    // The touch in Thumb_Strip's space, where the thumbnails' boxes are.
    zel::Vec2 Strip_Touch_Pos;

    // Also in the registry pointers MackUpSetting and MV_Indication.
    setting_panel* panel = nullptr;
    Hand_Indication* hands[2] = {};

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onTouchMoved(zel::Touch* touch) override;
    void onTouchEnded(zel::Touch* touch) override;
    void onTouchCancelled(zel::Touch* touch) override;
    // The in-game panel owns the back key here.
    void onBackKey() override {}

private:
    void buildFace();
    void buildStrip();
    void updateTouchPoints();
    // The change of category c, shared by the ten named functions.
    void changeStyle(int c, int tag);
    void countChoice(int c);

    game::RegistryPointer<setting_panel> panelClaim_;
    game::RegistryPointer<Hand_Indication> handClaims_[2];
    // The finger that owns the touch; others are refused until it lifts.
    int touchId_ = -1;
};
