// The spa's step checks: the 70 hidden dots that measure how much of the face the soap or the
// mask covers, the rinse under the shower, the towel, the timed and placed steps, and completion.
#include "activities/spa/SpaView.h"

#include "app/globals.h"
#include "engine/action.h"
#include "engine/director.h"

using namespace zel;

namespace {

// Over the face, row by row; 44 and 45 coincide.
const Vec2 kHiddenPointTable[SpaView::kHiddenPoints] = {
    {282, 667}, {302, 686}, {325, 704}, {348, 717}, {376, 722}, {403, 723}, {432, 719}, {464, 714}, {490, 702}, {513, 685},
    {535, 666}, {510, 662}, {484, 674}, {457, 686}, {430, 692}, {403, 696}, {377, 694}, {353, 690}, {335, 676}, {315, 662},
    {351, 654}, {372, 663}, {397, 668}, {423, 667}, {452, 659}, {430, 637}, {404, 642}, {383, 644}, {411, 618}, {412, 590},
    {412, 562}, {413, 535}, {413, 510}, {278, 534}, {305, 532}, {335, 530}, {361, 528}, {369, 499}, {342, 501}, {317, 503},
    {292, 505}, {292, 478}, {320, 473}, {343, 473}, {363, 472}, {363, 472}, {303, 447}, {327, 430}, {334, 451}, {348, 416},
    {368, 396}, {388, 381}, {412, 374}, {438, 380}, {462, 389}, {485, 405}, {500, 428}, {513, 449}, {528, 469}, {540, 497},
    {549, 517}, {555, 537}, {521, 531}, {490, 524}, {465, 524}, {464, 497}, {491, 497}, {518, 504}, {504, 477}, {466, 472},
};

// Any value under the 250 tested in coverageScan would do; it marks a dot as counted, so that
// rubbing the same spot again adds nothing.
constexpr std::uint8_t kCovered = 150;
constexpr std::uint8_t kApplied = 254;  // fully applied, waiting for the shower
// The rinse goes 254, 252 and so on down to 10: 122 calls lower the opacity and the next one
// finishes. Subtracting only from 11 upwards also keeps the unsigned value from wrapping below
// zero.
constexpr std::uint8_t kRinsedBelow = 11;

Vec2 fitted(Vec2 authored) { return {authored.x * game::fitX(), authored.y * game::fitY()}; }

} // namespace

void SpaView::Hidden_PointGet() {
    for (int i = 0; i < kHiddenPoints; ++i) Hidden_Points[i] = fitted(kHiddenPointTable[i]);
}

// An index outside the flags is ignored. Setting a flag twice does no harm, which matters because
// the shower and towel checks set theirs on each call.
void SpaView::step(int index) {
    if (index >= 0 && index < kSteps) Step_Done[index] = true;
}

// ---- Soap and mask coverage -----------------------------------------------------------------------

void SpaView::coverageScan() {
    const Rect probe = Touch_Probe->getBoundingBox();
    for (Sprite* dot : Hidden_Dots) {
        if (dot->getOpacity() < 250 || !probe.intersectsRect(dot->getBoundingBox())) continue;
        dot->setOpacity(kCovered);
        Covered_Dots += 1;
    }
    // All 70 dots are needed, including both of the coinciding pair. The opacity test makes
    // completion happen once: it is lowered to 254 below, so later scans stop here although the
    // count stays at 70.
    if (Covered_Dots <= 69 || Face_Cover->getOpacity() != 255) return;

    appriciation();
    Face_Cover->setOpacity(kApplied);
    burst(Face_Cover->getPosition());
    const bool soap = Tool_No == kSoap;
    step(soap ? 0 : 3);
    // The strokes can go, as the cover picture now shows the application.
    Paint_Texture->clear(0, 0, 0, 0);
    Tool_In_Hand = false;
    parkProbe();
    // Tool_No still names the tool here; clearing Tool_In_Hand does not change it.
    Sprite* inHand = Hand_Tool[Tool_No];
    Sprite* panelSprite = Panel_Tool[Tool_No];
    if (soap) {
        // The sprite is parked last, after the fade, so the jump to the parking place is not seen.
        inHand->runAction(Sequence::create({MoveTo::create(0.2f, panelSprite->getPosition()), FadeTo::create(0.1f, 0),
                                            CallFunc::create([this] { Soap_Textuer_Change(); }),
                                            Place::create(game::kParkingPosition)}));
    } else {
        returnTool(Tool_No);
    }
}

// ---- Shower and towel -------------------------------------------------------------------------------

void SpaView::Shawer_Check() {
    // Recorded on the first call, before the probe is tested against the cover.
    step(2);
    if (!Face_Cover->isVisible() || !Face_Cover->getBoundingBox().intersectsRect(Touch_Probe->getBoundingBox())) return;
    if (Face_Cover->getOpacity() >= kRinsedBelow) {
        Face_Cover->setOpacity(static_cast<std::uint8_t>(Face_Cover->getOpacity() - 2));
        return;
    }
    appriciation();
    Face_Cover->setOpacity(0);
    burst(Face_Cover->getPosition());
    Face_Cover->setVisible(false);
    // Has to precede the lines below: it dims both towels and hides the drops, which are then
    // switched on for the new rinse.
    ResetAll();
    if (Page_No == 1) {
        Face_Dirt->setVisible(false);
        // The mask's rinse only fades the dirt on the nose; NoseMask_Done removes the rest.
        Nose_Dirt->setOpacity(150);
        Panel_Tool[kTowel1]->setOpacity(255);
    } else if (Page_No == 0) {
        Panel_Tool[kTowel0]->setOpacity(255);
    }
    // The cover is gone, so the repeating check ends here.
    unschedule("Shawer_Check");
    for (Sprite* drop : Water_Drops) drop->setVisible(true);
}

void SpaView::Towel_Check() {
    step(1);
    const Rect probe = Touch_Probe->getBoundingBox();
    for (Sprite* drop : Water_Drops) {
        // Wiped drops are hidden and then skipped, so each counts once per rinse and the total
        // reaches exactly 10.
        if (!drop->isVisible() || !drop->getBoundingBox().intersectsRect(probe)) continue;
        Drops_Wiped += 1;
        drop->setVisible(false);
    }
    if (Drops_Wiped < kDrops) return;
    burst(Face_Cover->getPosition());
    appriciation();
    Tool_In_Hand = false;
    parkProbe();
    // Unavailable again until the next rinse.
    if (Page_No == 1) returnTool(kTowel1, 150);
    // The towels share one in-hand sprite but have separate panel sprites, so the page decides
    // which one it flies back to.
    if (Page_No == 0) returnTool(kTowel0, 150);
}

// ---- Timed and placed steps ---------------------------------------------------------------------------

void SpaView::EyeMask_Done() {
    appriciation();
    burst(fitted({391, 531}));
    Masks_Placed = 0;
    // Both circles clear together, as the treatment is finished for the two eyes at once.
    Dark_Circle_L->setOpacity(0);
    Dark_Circle_R->setOpacity(0);
    returnTool(kEyeMaskL);
    returnTool(kEyeMaskR);
}

void SpaView::Kakumber_Done() {
    appriciation();
    Slices_Placed = 0;
    // The same points as kCucumberTargets in SpaView.cpp; the two places must be changed together.
    Cucumber_Target[0] = fitted({323, 574});
    Cucumber_Target[1] = fitted({505, 579});
    sliceEye_[0] = sliceEye_[1] = -1;
    returnTool(kSlice7);
    returnTool(kSlice8);
}

void SpaView::NoseMask_Done() {
    appriciation();
    Nose_Dirt->setOpacity(0);
    returnTool(kNoseStrip);
}

void SpaView::Eyeliper_Texture() {
    // The flag and the picture change together; this is the picture buildHandTools starts with.
    Clipper_Shut = false;
    Hand_Tool[kClipper]->setTexture("Use_EyeClipper2_1.png");
}

void SpaView::Steam_Done() {
    // The cover serves only as a position here, so it does not matter that it may be hidden.
    burst(Face_Cover->getPosition());
    step(12);
    appriciation();
}

void SpaView::Sprey_Done() {
    step(13);
    burst(Face_Cover->getPosition());
    appriciation();
    // The spray ends the level even if other steps are still open. The test keeps the panel from
    // being opened a second time after CheckViewDone has reported.
    if (!All_Done) reportCompletion();
}

// ---- Completion ---------------------------------------------------------------------------------------

void SpaView::CheckViewDone() {
    if (All_Done) return;
    for (bool done : Step_Done)
        if (!done) return;
    reportCompletion();
}

void SpaView::reportCompletion() {
    // Set first, so that neither the 0.2 s poll nor a later spray reports again.
    All_Done = true;
    const Size win = Director::getInstance()->getWinSize();
    if (SV_Indication) SV_Indication->Particle({win.width / 2, win.height / 3}, 0.5f, true);
    if (SpaSetting) SpaSetting->OpenSetting_Pannal();
}
