// Story level 3, the spa: a girl's face fills the screen and the child treats it with sixteen tools
// from five sliding tool pages — soap and face mask brushed on and rinsed off, towels, cucumber
// slices, eye masks, pimples, eyebrow hairs, a nose strip, a steamer and a spray. Fourteen step
// flags record the treatment; when all are set (or the spray has run) the in-game panel opens.
//
// State is kept in the nodes as the rest of the game does: a panel tool can be picked up exactly
// while its opacity is 255, and `Face_Cover`'s opacity says where a soap or mask application is.
#pragma once

#include "app/Hand_Indication.h"
#include "app/screen.h"
#include "menus/setting_panel.h"
#include "engine/render_texture.h"
#include "engine/sprite.h"

#include <cstdint>
#include <string>

class SpaView : public game::ScreenLayer {
public:
    static constexpr int kPages = 5;
    static constexpr int kTools = 16;
    static constexpr int kPimples = 6;
    static constexpr int kBrowHairs = 6;  // over each eyebrow
    static constexpr int kDrops = 10;
    static constexpr int kHiddenPoints = 70;
    static constexpr int kSteps = 14;

    // Tool numbers (Tool_No).
    enum Tool {
        kNoTool = 0, kSoap = 1, kTowel0 = 2, kShower0 = 3, kFaceMask = 4, kShower1 = 5, kTowel1 = 6,
        kSlice7 = 7, kSlice8 = 8, kPimpleRemover = 9, kCleanStick = 10, kEyeMaskL = 11, kEyeMaskR = 12,
        kClipper = 13, kNoseStrip = 14, kSteamer = 15, kSpray = 16,
    };

    static zel::Scene* createScene();
    static SpaView* create();
    bool init() override;

    // ---- Pages and rest state (SpaView.cpp) -------------------------------------------------
    void Next_Layer();
    void Previous_Layer();
    // Transient tool state back to rest; step flags, pimples, hairs, dirt and dark circles stay.
    void ResetAll();
    void Layer_Scale();
    void Soap_Textuer_Change();
    void Sound_Allow();

    // ---- Step checks (SpaView_checks.cpp) ---------------------------------------------------
    void Hidden_PointGet();
    // Marks the hidden dots under Touch_Probe; completes the soap or mask application when all
    // 70 are covered.
    void coverageScan();
    void Shawer_Check();
    void Towel_Check();
    void EyeMask_Done();
    void Kakumber_Done();
    void NoseMask_Done();
    void Eyeliper_Texture();
    void Steam_Done();
    void Sprey_Done();
    void CheckViewDone();

    // ---- State ------------------------------------------------------------------------------
    int Page_No = 0;
    int Tool_No = kNoTool;
    bool Tool_In_Hand = false;
    int Covered_Dots = 0;
    int Masks_Placed = 0;
    int Hairs_Plucked = 0;
    int Slices_Placed = 0;
    int Pimples_Done = 0;
    unsigned int Loop_Sound_Id = 0;
    int Drops_Wiped = 0;
    bool Clipper_Shut = false;
    bool Rub_Sound_On = false;

    zel::Sprite* Spa_Bg = nullptr;
    zel::Layer* Char_Layer = nullptr;
    zel::Sprite* Eye_White = nullptr;
    zel::Sprite* Eye_Ball = nullptr;
    zel::Sprite* Char_Face = nullptr;
    zel::Sprite* Dark_Circle_L = nullptr;
    zel::Sprite* Dark_Circle_R = nullptr;
    zel::Sprite* Lip_Sprite = nullptr;
    zel::Sprite* Face_Dirt = nullptr;
    zel::Sprite* Nose_Dirt = nullptr;
    zel::Vec2 Pimple_Pos[kPimples];
    zel::Sprite* Pimples[kPimples] = {};
    zel::Vec2 Brow_Pos_L[kBrowHairs];
    zel::Sprite* Brow_Hair_L[kBrowHairs] = {};
    zel::Vec2 Brow_Pos_R[kBrowHairs];
    zel::Sprite* Brow_Hair_R[kBrowHairs] = {};
    zel::Sprite* Face_Cover = nullptr;
    zel::Sprite* Tool_Bar = nullptr;
    zel::Sprite* Next_Arrow = nullptr;
    zel::Sprite* Prev_Arrow = nullptr;
    zel::Layer* Tool_Pages[kPages] = {};

    // Panel sprites by tool number (index 0 unused): what is hit-tested and what a returning tool
    // flies back to. The face mask is picked on its bowl but returns to its brush.
    zel::Sprite* Panel_Tool[kTools + 1] = {};
    zel::Sprite* Soap_Dish = nullptr;
    zel::Sprite* Mask_Bowl = nullptr;
    zel::Sprite* Slice_Plate = nullptr;
    zel::Sprite* EyeMask_Plate = nullptr;
    // In-hand sprites by tool number; both showers share one, and both towels.
    zel::Sprite* Hand_Tool[kTools + 1] = {};

    zel::Vec2 Drop_Pos[kDrops];
    zel::Sprite* Water_Drops[kDrops] = {};
    zel::Vec2 Hidden_Points[kHiddenPoints];
    zel::Sprite* Hidden_Dots[kHiddenPoints] = {};
    zel::RenderTexture* Paint_Texture = nullptr;
    zel::Sprite* Touch_Probe = nullptr;
    zel::Sprite* Hint_Arrow = nullptr;
    zel::Vec2 Cucumber_Target[2];
    bool Step_Done[kSteps] = {};
    bool All_Done = false;
    zel::ParticleSystem* Shower_Fx = nullptr;
    zel::ParticleSystem* Pimple_Fx = nullptr;
    zel::ParticleSystem* Steam_Fx = nullptr;
    zel::ParticleSystem* Smoke_Fx = nullptr;
    zel::ParticleSystem* Bubbles_Fx = nullptr;
    zel::Vec2 Touch_Pos;
    zel::Vec2 Page_Touch_Pos;

    // Also in the registry pointers SpaSetting and SV_Indication.
    setting_panel* panel = nullptr;
    Hand_Indication* hand = nullptr;

    // The soap and the face mask: the render texture's stamps since it was last cleared.
    std::size_t paintStamps() const { return Paint_Texture ? Paint_Texture->getDrawCount() : 0; }

protected:
    // ---- Tool interactions (SpaView_tools.cpp) ----------------------------------------------
    bool onTouchBegan(zel::Touch* touch) override;
    void onTouchMoved(zel::Touch* touch) override;
    void onTouchEnded(zel::Touch* touch) override;
    void onTouchCancelled(zel::Touch* touch) override;
    // The in-game panel owns the back key here.
    void onBackKey() override {}

private:
    void buildFace();
    void buildPages();
    void buildHandTools();
    void buildEffects();

    bool pageArrowTouched();
    void turnPage(bool forward);
    void pickTool();
    // Picks `tool` if the page point lies in `target` (its panel sprite, or the mask's bowl) and
    // the tool's panel sprite is available; true when it did.
    bool tryPick(int tool, zel::Sprite* target);
    bool takeBackSlice(int tool);
    void startApplication(const std::string& coverFile);
    void brush(zel::Touch* touch, float offsetY);
    void rubSound(const char* file, float gate);
    void snapSlice(int tool);
    void snapEyeMask(int tool);
    void snapNoseStrip();
    void popPimples();
    void cleanMarks();
    void pluckHairs();
    // The touch-end rules for the tool in hand.
    void releaseTool();
    // The in-hand sprite flies back to its panel sprite, which fades back to `panelOpacity`.
    void returnTool(int tool, std::uint8_t panelOpacity = 255);
    void step(int index);
    void burst(zel::Vec2 at);
    void reportCompletion();
    void parkProbe();
    void parkHint();
    void showHint(zel::Vec2 at);
    static zel::Action* hintBounce();
    void setProbeScale(float sx, float sy);

    game::RegistryPointer<setting_panel> panelClaim_;
    game::RegistryPointer<Hand_Indication> handClaim_;
    // The finger that holds the tool: the only one that moves or drops it.
    int holdingTouch_ = -1;
    // Which eye (0 left, 1 right) each slice lies on, −1 when it lies on none.
    int sliceEye_[2] = {-1, -1};
};
