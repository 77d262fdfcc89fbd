// The spa: building the scene (face, tool pages, in-hand tools, drops, hidden dots, paint texture,
// effects), the page arrows' slides, the rest state of the tools and the small members.
#include "activities/spa/SpaView.h"

#include "app/bridge.h"
#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/random.h"

#include <cmath>
#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(SpaView)

namespace {

// Shared by Next_Layer and Previous_Layer, so the leaving page and the arriving one move in step
// with no gap between them.
constexpr float kPageSlideSeconds = 0.7f;
constexpr float kPageWidth = 768;  // raw: the pages wait beside the screen

// Authored coordinates, like the tables below: buildFace scales them with fitted() before it
// stores or uses them. Each table needs one entry per sprite, because the loops there run over the
// full count.
const Vec2 kPimplePos[SpaView::kPimples] = {{326, 681}, {490, 672}, {315, 488}, {485, 412}, {516, 494}, {346, 413}};
const Vec2 kBrowPosL[SpaView::kBrowHairs] = {{281, 647}, {299, 649}, {323, 651}, {334, 632}, {312, 635}, {291, 636}};
const Vec2 kBrowPosR[SpaView::kBrowHairs] = {{469, 640}, {545, 652}, {496, 656}, {479, 636}, {511, 639}, {551, 634}};
const Vec2 kDropPos[SpaView::kDrops] = {{328, 709}, {408, 716}, {400, 650}, {482, 699}, {463, 519},
                                        {515, 460}, {299, 503}, {324, 441}, {359, 498}, {537, 517}};
const Vec2 kCucumberTargets[2] = {{323, 574}, {505, 579}};

// A panel sprite of the tool table: its page and its place in the page's own space.
struct PanelPlace {
    // Index into Panel_Tool, whereas `page` is the index into Tool_Pages.
    int tool;
    int page;
    const char* file;
    Vec2 position;
};
// Each tool number from 1 to 16 has exactly one row. buildPages fills Panel_Tool only from here,
// and ResetAll uses several entries without a null check, so a dropped row would leave a null
// pointer behind. The order of rows on a page is also the order in which their sprites are added.
const PanelPlace kPanelTools[] = {
    {SpaView::kSoap, 0, "SV_Shoppnl.png", {182, 122}},
    {SpaView::kTowel0, 0, "Panal_towel.png", {413, 97}},
    {SpaView::kShower0, 0, "Panal_shower.png", {600, 151}},
    {SpaView::kFaceMask, 1, "Panal_Pink_Stick.png", {212, 85}},
    {SpaView::kTowel1, 1, "Panal_towel.png", {416, 97}},
    {SpaView::kShower1, 1, "Panal_shower.png", {610, 151}},
    {SpaView::kSlice7, 2, "SV_kakakdi_thumb.png", {103, 115}},
    {SpaView::kSlice8, 2, "SV_kakakdi_thumb.png", {158, 114}},
    {SpaView::kPimpleRemover, 2, "SV_PimpleRemover.png", {369, 108}},
    {SpaView::kCleanStick, 2, "SV_panalstick.png", {600, 100}},
    {SpaView::kEyeMaskL, 3, "Panal_EyeMask_L.png", {103, 115}},
    {SpaView::kEyeMaskR, 3, "Panal_EyeMask_L.png", {158, 114}},
    {SpaView::kClipper, 3, "Panal_Eyebro_Cliper.png", {369, 90}},
    {SpaView::kNoseStrip, 3, "Panal_Nosethamb.png", {620, 110}},
    {SpaView::kSteamer, 4, "SV_stemer_thamb.png", {251, 147}},
    {SpaView::kSpray, 4, "SV_sprey.png", {543, 112}},
};

// Scales each axis by its own factor: with fitX at 1.5 and fitY at 2, {100, 50} becomes {150,
// 100}. It must be applied exactly once to a position, since nothing marks a Vec2 as already
// scaled.
Vec2 fitted(Vec2 authored) { return {authored.x * game::fitX(), authored.y * game::fitY()}; }

} // namespace

Scene* SpaView::createScene() { return game::createScreenScene<SpaView>(); }

SpaView* SpaView::create() { return createNode<SpaView>(); }

// ---- Building the scene -----------------------------------------------------------------------

bool SpaView::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();
    Rub_Sound_On = false;
    // Has to be set before buildPages, which uses it to choose the page that starts on screen.
    Page_No = 0;
    Tool_No = kNoTool;
    how_open = 1;

    panel = game::attachPanel(this, panelClaim_, SpaSetting, {.z = 100});
    hand = game::attachHand(this, handClaim_, SV_Indication, 100);

    Spa_Bg = createSprite(this, "Spa_bg.png", fitted({384, 512}), fx, fy, 0);

    Bubbles_Fx = ParticleSystem::create("bubbles.plist");
    Bubbles_Fx->setPosition(fitted({384, 0}));
    Bubbles_Fx->setScale(game::fitAverage());
    addChild(Bubbles_Fx);

    buildFace();

    // Its opacity drives the application: coverageScan accepts only 255 and sets 254 on
    // completion, then Shawer_Check lowers that by 2 a call until the cover is rinsed off.
    // Changing the opacity for looks alone would upset those tests.
    Face_Cover = createSprite(this, "Char_Green_Pink2.png", fitted({403, 550}), fx, fy * ScaleXY, 0);
    Face_Cover->setOpacity(0);
    Face_Cover->setVisible(false);

    Tool_Bar = createSprite(this, "Makeup_tool_panel2.png", fitted({384, 84}), fx, fy, 2);
    Next_Arrow = createSprite(this, "Makeup_next2.png", fitted({680, 50}), fx, fy, 3);
    // One picture serves both arrows, mirrored for this one. The anchor sits on the left edge here
    // and on the right edge for Prev_Arrow, so x = 680 and x = 88 are edges, not centres.
    Next_Arrow->setAnchorPoint({0, 0.5f});
    Next_Arrow->setFlippedX(true);
    Next_Arrow->setOpacity(255);
    Prev_Arrow = createSprite(this, "Makeup_next2.png", fitted({88, 50}), fx, fy, 3);
    Prev_Arrow->setAnchorPoint({1, 0.5f});
    // Starts dimmed because there is no page before page 0.
    Prev_Arrow->setOpacity(150);

    buildPages();

    for (int i = 0; i < kDrops; ++i) {
        // Kept as a member and used by the loop below as the point each fall starts from.
        Drop_Pos[i] = fitted(kDropPos[i]);
        Sprite* drop = createSprite(this, "Water_Drop.png", Drop_Pos[i], 0.8f * fx, 0.8f * fy * ScaleXY, 2);
        drop->setVisible(false);
        // Each drop runs at its own pace, so the rinsed face does not drip in step.
        const float r = static_cast<float>(static_cast<double>(random::arc4()) / 4294967295.0);
        // A fall of 30 units takes 1 + r seconds, so between 1 and 2: r = 0.25 gives 1.25 s. The
        // drop turns transparent before MoveTo puts it back at the top, which hides the jump. The
        // action is started once; afterwards Shawer_Check, Towel_Check and ResetAll only switch
        // visibility.
        drop->runAction(RepeatForever::create(Sequence::create(
            {FadeTo::create(0, 255), MoveBy::create(1 + r, {0, -30}), FadeTo::create(0, 0), MoveTo::create(0, Drop_Pos[i])})));
        Water_Drops[i] = drop;
    }

    // Must come before the loop, which places the dots at the points this fills in.
    Hidden_PointGet();
    for (int i = 0; i < kHiddenPoints; ++i) {
        Hidden_Dots[i] = createSprite(this, "CloseNormal.png", Hidden_Points[i], 0.8f * fx, 0.8f * fy * ScaleXY, -2);
        // Never seen (the background covers them): only their boxes and opacities count, so the
        // renderer is spared seventy draws a frame.
        Hidden_Dots[i]->setVisible(false);
    }

    // Window size in whole points; its pixels are layer points, so a stamp at a layer point shows
    // under that point whatever the device frame (the renderer scales the finished frame).
    const Size win = Director::getInstance()->getWinSize();
    // At z 1 the strokes lie over the face and its cover (z 0) but under the tool bar, the pages
    // and the tools in hand (z 2 and up).
    Paint_Texture = RenderTexture::create(static_cast<int>(win.width), static_cast<int>(win.height));
    Paint_Texture->setPosition(win.width / 2, win.height / 2);
    addChild(Paint_Texture, 1);
    Paint_Texture->clear(0, 0, 0, 0);

    // Used for its bounding box: coverageScan, Shawer_Check and Towel_Check test what it overlaps.
    // The scale of 1.8 therefore sets how wide an area a tool reaches, and ResetAll restores the
    // same value.
    Touch_Probe = createSprite(this, "CloseNormal.png", game::kParkingPosition, 1.8f * fx, 1.8f * fy * ScaleXY, -55);
    Touch_Probe->setVisible(false);

    // The order matters: buildEffects hangs the shower, steam and spray particles on sprites made
    // by buildHandTools.
    buildHandTools();
    buildEffects();

    // Working copies of the authored points; ResetAll and Kakumber_Done write the original
    // positions back.
    Cucumber_Target[0] = fitted(kCucumberTargets[0]);
    Cucumber_Target[1] = fitted(kCucumberTargets[1]);

    Hint_Arrow = createSprite(this, "HInt_arrow.png", game::kParkingPosition, 0.5f * fx, 0.5f * fy * ScaleXY, 15);
    Hint_Arrow->setRotation(-50);
    Hint_Arrow->setAnchorPoint({0, 0.5f});
    Hint_Arrow->runAction(hintBounce());

    applySkeleton({.registerTouch = true, .inputOffAtStart = true, .inputDelay = 1.0f, .keyBack = true, .bannerFit = true});

    // Polling five times a second means that code setting a step flag need not test for completion
    // itself. Once All_Done is set, the calls return at once.
    CheckViewDone();
    schedule([this](float) { CheckViewDone(); }, 0.2f, "CheckViewDone");
    return true;
}

void SpaView::buildFace() {
    const float fx = game::fitX(), fy = game::fitY();
    // A single parent for all the face parts, so Layer_Scale can show the whole face and restore
    // its height in one place.
    Char_Layer = Layer::create();
    addChild(Char_Layer);
    // The white and the ball are added before the face picture with the same z, so the face is
    // drawn over them; the dark circles, lips and dirt follow and lie on top of it.
    Eye_White = createSprite(Char_Layer, "SV_eyew.png", fitted({411, 577}), fx, fy, 0);
    Eye_Ball = createSprite(Char_Layer, "SV_eye_ball.png", fitted({408, 576}), fx, fy, 0);
    Char_Face = createSprite(Char_Layer, "SV_charecter.png", fitted({384, 512}), fx, fy, 0);
    Dark_Circle_L = createSprite(Char_Layer, "Char_Black_CircleL.png", fitted({306, 548}), fx, fy, 0);
    Dark_Circle_R = createSprite(Char_Layer, "Char_Black_CircleL.png", fitted({506, 548}), fx, fy, 0);
    // Both circles use the left-hand picture, mirrored here for the other side.
    Dark_Circle_R->setFlippedX(true);
    Lip_Sprite = createSprite(Char_Layer, "SV_lips.png", fitted({403, 425}), fx, fy, 0);
    Face_Dirt = createSprite(Char_Layer, "Char_DirtL.png", fitted({407, 488}), fx, fy, 0);
    Nose_Dirt = createSprite(Char_Layer, "Char_DirtNose.png", fitted({414, 528}), fx, fy, 0);

    // One index runs over the pimples and both eyebrows, which holds because kPimples and
    // kBrowHairs are both 6. If either count changes, the loop has to be split.
    for (int i = 0; i < kPimples; ++i) {
        Pimple_Pos[i] = fitted(kPimplePos[i]);
        Brow_Pos_L[i] = fitted(kBrowPosL[i]);
        Brow_Pos_R[i] = fitted(kBrowPosR[i]);
        Pimples[i] = createSprite(Char_Layer, "Character_pimpal.png", Pimple_Pos[i], fx, fy * ScaleXY, 0);
        // The picture numbers start at 1, so i = 0 loads IEyeBro_Cut_L1.png. Both eyebrows use the
        // same six pictures, with the left ones flipped.
        const std::string hair = "IEyeBro_Cut_L" + std::to_string(i + 1) + ".png";
        Brow_Hair_L[i] = createSprite(Char_Layer, hair, Brow_Pos_L[i], fx, fy * ScaleXY, 2);
        Brow_Hair_L[i]->setFlippedX(true);
        Brow_Hair_R[i] = createSprite(Char_Layer, hair, Brow_Pos_R[i], fx, fy * ScaleXY, 0);
    }
}

void SpaView::buildPages() {
    const float fx = game::fitX(), fy = game::fitY();
    for (int p = 0; p < kPages; ++p) {
        Tool_Pages[p] = Layer::create();
        // Every page first waits to the right of the screen; the line after the loop then brings
        // in the current one.
        Tool_Pages[p]->setPosition(kPageWidth, 0);
        addChild(Tool_Pages[p], 2);
    }
    Tool_Pages[Page_No]->setPosition(0, 0);

    auto plate = [&](int page) {
        return createSprite(Tool_Pages[page], "SV_plate.png", fitted({129, 110}), fx, fy * ScaleXY, 0);
    };
    for (const PanelPlace& place : kPanelTools) {
        Layer* page = Tool_Pages[place.page];
        // Dishes, bowls and plates go in before the tools that lie on them.
        if (place.tool == kSoap) Soap_Dish = createSprite(page, "SV_ShopBox.png", fitted({186, 103}), fx, fy * ScaleXY, 0);
        if (place.tool == kFaceMask) Mask_Bowl = createSprite(page, "Panal_Pink_mask.png", fitted({182, 118}), fx, fy * ScaleXY, 0);
        if (place.tool == kSlice7) Slice_Plate = plate(place.page);
        if (place.tool == kEyeMaskL) EyeMask_Plate = plate(place.page);
        // Positions are in the page's own space, so the tools slide along with their page. While a
        // page rests at {0, 0} they equal layer positions, and coverageScan relies on that when it
        // flies the soap home.
        Panel_Tool[place.tool] = createSprite(page, place.file, fitted(place.position), fx, fy * ScaleXY, 0);
    }
    // The brush is mirrored by a negative scale, not by a flip, so any later change to its scale
    // must keep the minus sign.
    Panel_Tool[kFaceMask]->setScaleX(-fx);
    // At 150 a towel cannot be picked up, as only 255 counts as available. Shawer_Check raises the
    // towel of the current page once a rinse is finished.
    Panel_Tool[kTowel0]->setOpacity(150);
    Panel_Tool[kTowel1]->setOpacity(150);
}

void SpaView::buildHandTools() {
    // Unlike in the other build methods, fy already includes ScaleXY here, so it must not be
    // multiplied in again.
    const float fx = game::fitX(), fy = game::fitY() * ScaleXY;
    auto inHand = [&](const char* file, float scale, int z, std::uint8_t opacity) {
        Sprite* s = createSprite(this, file, game::kParkingPosition, scale * fx, scale * fy, z);
        s->setOpacity(opacity);
        return s;
    };
    Hand_Tool[kSoap] = inHand("SV_ShopUSe.png", 1, 4, 255);
    // Both numbers point to one sprite, so moving or fading it through either affects both. That
    // is also why Shower_Fx, attached through kShower0, serves kShower1 as well.
    Hand_Tool[kShower0] = Hand_Tool[kShower1] = inHand("Use_shower.png", 1, 4, 255);
    Hand_Tool[kTowel0] = Hand_Tool[kTowel1] = inHand("Use_towel.png", 1, 4, 255);
    Hand_Tool[kFaceMask] = inHand("Panal_Pink_StickUse.png", 1, 4, 255);
    // The slices start transparent, the state ResetAll returns them to. Their z of 9 keeps them
    // under the tools at z 10.
    Hand_Tool[kSlice7] = inHand("SV_kakakdi_use.png", 1.1f, 9, 0);
    Hand_Tool[kSlice8] = inHand("SV_kakakdi_use.png", 1.1f, 9, 0);
    Hand_Tool[kPimpleRemover] = inHand("Use_Pimple_Remover.png", 1, 10, 0);
    Hand_Tool[kCleanStick] = inHand("SV_Panalusse.png", 1, 10, 0);
    Hand_Tool[kEyeMaskL] = inHand("Panal_EyeMask_L.png", 1, 10, 0);
    Hand_Tool[kEyeMaskR] = inHand("Panal_EyeMask_L.png", 1, 10, 0);
    Hand_Tool[kEyeMaskR]->setFlippedX(true);
    Hand_Tool[kNoseStrip] = inHand("SV_Nosemask.png", 1, 10, 0);
    Hand_Tool[kSteamer] = inHand("Use_steamer.png", 1, 10, 0);
    Hand_Tool[kClipper] = inHand("Use_EyeClipper2_1.png", 1, 10, 255);
    Hand_Tool[kSpray] = inHand("SV_spreyUse.png", 1, 10, 255);
}

void SpaView::buildEffects() {
    const float fx = game::fitX(), fy = game::fitY();
    // Each system is stopped as soon as it is added, so nothing is emitted until it is started on
    // purpose. `at` is in the parent's space.
    auto effect = [](Node* parent, const char* file, Vec2 at, float sx, float sy, int z) {
        ParticleSystem* fx_ = ParticleSystem::create(file);
        fx_->setPosition(at);
        fx_->setScale(sx, sy);
        parent->addChild(fx_, z);
        fx_->stopSystem();
        return fx_;
    };
    // As a child of the tool the spray of water follows the hand with no code of its own; z -1
    // puts it behind the shower picture.
    Shower_Fx = effect(Hand_Tool[kShower0], "Shower_Particle.plist", {-5, 145}, -fx, fy, -1);
    // Belongs to the screen and not to a tool, so it has to be positioned separately.
    Pimple_Fx = effect(this, "New_pimple.plist", {7, 176}, fx, fy, 10);
    Steam_Fx = effect(Hand_Tool[kSteamer], "steamParticle.plist", {71, 181}, fx, fy, 0);
    Smoke_Fx = effect(Hand_Tool[kSpray], "smoke.plist", {20, 145}, fx, fy, 0);
    Smoke_Fx->setRotation(-90);
}

// ---- Pages --------------------------------------------------------------------------------------

void SpaView::Next_Layer() {
    // Page_No must already hold the new page. Going from 0 to 1, it is 1 here: page 0 slides out
    // to -768 and page 1 comes in from 768 to 0. The guard keeps the index within the five pages.
    if (Page_No > 4) return;
    if (Page_No >= 1) Tool_Pages[Page_No - 1]->runAction(MoveTo::create(kPageSlideSeconds, {-kPageWidth, 0}));
    Tool_Pages[Page_No]->runAction(MoveTo::create(kPageSlideSeconds, {0, 0}));
}

// The mirror of Next_Layer, again with Page_No already changed: going from 2 to 1, page 2 returns
// to 768 and page 1 comes back from -768. On the last page there is no right-hand neighbour to
// move.
void SpaView::Previous_Layer() {
    if (Page_No < 0) return;
    if (Page_No + 1 < kPages) Tool_Pages[Page_No + 1]->runAction(MoveTo::create(kPageSlideSeconds, {kPageWidth, 0}));
    Tool_Pages[Page_No]->runAction(MoveTo::create(kPageSlideSeconds, {0, 0}));
}

// ---- Rest state ---------------------------------------------------------------------------------

void SpaView::ResetAll() {
    // Shawer_Check calls this at the end of a rinse and only then shows the drops and enables a
    // towel, because both are switched off below.
    const float fx = game::fitX(), fy = game::fitY();
    AudioEngine::instance().stopEffect(Loop_Sound_Id);
    setProbeScale(1.8f * fx, 1.8f * fy * ScaleXY);
    Paint_Texture->clear(0, 0, 0, 0);
    Face_Cover->setOpacity(0);
    Face_Cover->setVisible(false);
    // The count and the dots' opacities must be reset together: coverageScan counts only dots at
    // 250 or more, so a zero count with dots still at 150 could never reach 70 again.
    Covered_Dots = 0;
    for (Sprite* dot : Hidden_Dots) dot->setOpacity(255);

    Drops_Wiped = 0;
    for (Sprite* drop : Water_Drops) drop->setVisible(false);
    Panel_Tool[kTowel0]->setOpacity(150);
    Panel_Tool[kTowel1]->setOpacity(150);

    Masks_Placed = 0;
    // A timer still pending would otherwise celebrate and send the masks home after they have been
    // put away.
    unschedule("EyeMask_Done");
    for (int tool : {kEyeMaskL, kEyeMaskR}) {
        // Actions are stopped before opacity and position are set; a fade or flight still running
        // would overwrite the new values.
        Panel_Tool[tool]->stopAllActions();
        Hand_Tool[tool]->stopAllActions();
        Panel_Tool[tool]->setOpacity(255);
        Hand_Tool[tool]->setOpacity(0);
        Hand_Tool[tool]->setPosition(game::kParkingPosition);
    }

    unschedule("Kakumber_Done");
    Slices_Placed = 0;
    Cucumber_Target[0] = fitted(kCucumberTargets[0]);
    Cucumber_Target[1] = fitted(kCucumberTargets[1]);
    for (int tool : {kSlice7, kSlice8}) {
        // A slice still flying home would carry on from the parking place.
        Panel_Tool[tool]->stopAllActions();
        Hand_Tool[tool]->stopAllActions();
        Panel_Tool[tool]->setOpacity(255);
        Hand_Tool[tool]->setPosition(game::kParkingPosition);
        Hand_Tool[tool]->setOpacity(0);
    }
    // Neither slice lies on an eye any more, in keeping with Slices_Placed at 0.
    sliceEye_[0] = sliceEye_[1] = -1;
}

// ---- Small members ------------------------------------------------------------------------------

void SpaView::Layer_Scale() {
    Char_Layer->setVisible(true);
    Char_Layer->setScaleY(1);
}

// Runs as a step of the sequence in coverageScan, once the soap in hand has flown back and faded
// out, so the panel soap reappears in its place.
void SpaView::Soap_Textuer_Change() { Panel_Tool[kSoap]->setVisible(true); }

void SpaView::Sound_Allow() { Rub_Sound_On = false; }

// Scaling the probe changes its bounding box, and with it how many dots or drops one touch
// catches.
void SpaView::setProbeScale(float sx, float sy) { Touch_Probe->setScale(sx, sy); }

void SpaView::parkProbe() { Touch_Probe->setPosition(game::kParkingPosition); }

void SpaView::parkHint() { Hint_Arrow->setPosition(game::kParkingPosition); }

// The bounce restarts from the target: carried over from the parking place, its sums would lose
// the arrow's last units to rounding.
void SpaView::showHint(Vec2 at) {
    Hint_Arrow->stopAllActions();
    Hint_Arrow->setPosition(at);
    Hint_Arrow->runAction(hintBounce());
}

// Two hops of 5 units in one second with no net movement, so each round ends where it began. Each
// call builds a new action, since showHint stops the old one first.
Action* SpaView::hintBounce() { return RepeatForever::create(JumpBy::create(1, {0, 0}, 5, 2)); }

void SpaView::burst(Vec2 at) {
    // The registry pointer may be null, in which case the burst is simply left out.
    if (SV_Indication) SV_Indication->Particle(at, 0.1f, false);
}
