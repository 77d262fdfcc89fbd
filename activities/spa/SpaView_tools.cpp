// The spa's tools in the hand: the page arrows, picking a tool from the current page, dragging it
// (the brush that reveals foam or mask, the snaps onto eyes and nose, popping, cleaning,
// plucking) and letting it go.
#include "activities/spa/SpaView.h"

#include "app/globals.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/event.h"

#include <cmath>

using namespace zel;

namespace {

// Where the in-hand sprite and Touch_Probe sit relative to the finger: the in-hand sprite at the
// touch plus `hand` (design units), the probe at the in-hand sprite plus `probe`, or left where it
// is. The clean stick's vertical probe offset is raw in one place (`probeRawY`).
struct Offset {
    Vec2 hand;
    bool moveProbe;
    Vec2 probe;
    bool probeRawY = false;
};

// Index = tool number.
const Offset kPickOffsets[SpaView::kTools + 1] = {
    {{0, 0}, false, {0, 0}},
    {{0, 0}, true, {0, 0}},          // soap: hand and probe at the finger
    {{0, 80}, true, {0, 0}},         // towel
    {{-30, 80}, true, {-100, 50}},   // shower, page 0
    {{0, 80}, true, {-20, 50}},      // face mask
    {{0, 80}, true, {-100, 50}},     // shower, page 1
    {{0, 80}, true, {0, 0}},         // towel, page 1
    {{0, 20}, false, {0, 0}},        // cucumber slices
    {{0, 20}, false, {0, 0}},
    {{-80, 30}, true, {-80, 10}},    // pimple remover
    {{-40, 30}, true, {-20, 20}},    // clean stick
    {{0, 0}, false, {0, 0}},         // eye masks
    {{0, 0}, false, {0, 0}},
    {{-50, 10}, true, {-60, 10}},    // eyebrow clipper
    {{0, 0}, false, {0, 0}},         // nose strip
    {{0, 30}, false, {0, 0}},        // steamer
    {{0, 30}, false, {0, 0}},        // spray
};

const Offset kMoveOffsets[SpaView::kTools + 1] = {
    {{0, 0}, false, {0, 0}},
    {{0, 50}, true, {0, 0}},
    {{0, 80}, true, {0, 0}},
    {{-30, 80}, true, {-100, -50}},
    {{0, 80}, true, {-20, 50}},
    {{0, 80}, true, {-80, -20}},
    {{0, 80}, true, {0, 0}},
    {{0, 20}, false, {0, 0}},
    {{0, 20}, false, {0, 0}},
    {{-80, 30}, true, {-100, 0}},
    {{-40, 30}, true, {-30, 20}, true},
    {{0, 50}, false, {0, 0}},
    {{0, 50}, false, {0, 0}},
    {{-50, 10}, true, {-80, 0}},
    {{0, 0}, false, {0, 0}},
    {{0, 30}, false, {0, 0}},
    {{0, 30}, false, {0, 0}},
};

// Vertical offsets (raw) of the brush stamps below the finger: the soap's underside, the mask
// brush's tip.
constexpr float kSoapBrushOffset = 16;
constexpr float kMaskBrushOffset = 136;

const Vec2 kLeftMaskSpot{323, 534}, kRightMaskSpot{506, 534};
const Vec2 kNoseSpot{403, 524};
const Vec2 kCucumberTargets[2] = {{323, 574}, {505, 579}};

Vec2 fitted(Vec2 authored) { return {authored.x * game::fitX(), authored.y * game::fitY()}; }

unsigned playOnce(const char* file) { return AudioEngine::instance().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

bool isShower(int tool) { return tool == SpaView::kShower0 || tool == SpaView::kShower1; }

} // namespace

// ---- Touch begin --------------------------------------------------------------------------------

bool SpaView::onTouchBegan(Touch* touch) {
    Touch_Pos = touchPoint;
    // Panel sprites live in their page, so the point goes through the page and back to the
    // layer's window coordinates before their boxes are asked.
    Page_Touch_Pos = convertToWorldSpace(Tool_Pages[Page_No]->convertToNodeSpace(Touch_Pos));
    if (pageArrowTouched()) return true;
    if (Tool_In_Hand) return true;
    holdingTouch_ = touch->getId();
    pickTool();
    return true;
}

bool SpaView::pageArrowTouched() {
    if (hits(Next_Arrow) && Next_Arrow->getOpacity() > 250 && Next_Arrow->getNumberOfRunningActions() == 0) {
        turnPage(true);
        return true;
    }
    if (hits(Prev_Arrow) && Prev_Arrow->getOpacity() > 250 && Prev_Arrow->getNumberOfRunningActions() == 0) {
        turnPage(false);
        return true;
    }
    return false;
}

void SpaView::turnPage(bool forward) {
    const float fx = game::fitX(), fy = game::fitY() * ScaleXY;
    // A second finger on an arrow: the tool the first one holds goes home now, or it would hang
    // over the face while input is off and its finger's lift is never heard.
    if (Tool_In_Hand) {
        releaseTool();
        holdingTouch_ = -1;
    }
    Tap_Sound();
    Touch_Disable();
    scheduleOnce([this](float) { Touch_Enable(); }, 0.8f, "Touch_Enable");
    ResetAll();
    Sprite* arrow = forward ? Next_Arrow : Prev_Arrow;
    const float turn = forward ? 45.0f : -45.0f;
    if (forward) {
        Page_No += 1;
        Prev_Arrow->setOpacity(255);
        if (Page_No > 3) Next_Arrow->setOpacity(150);
    } else {
        Page_No -= 1;
        Next_Arrow->setOpacity(255);
        if (Page_No < 1) Prev_Arrow->setOpacity(150);
    }
    arrow->runAction(Sequence::create({ScaleTo::create(0.2f, 0.9f * fx, 0.9f * fy),
                                       EaseBackOut::create(RotateBy::create(0.2f, turn)),
                                       EaseBackOut::create(RotateBy::create(0.2f, -turn)),
                                       EaseBackOut::create(ScaleTo::create(0.1f, fx, fy))}));
    if (forward)
        Next_Layer();
    else
        Previous_Layer();
}

void SpaView::pickTool() {
    switch (Page_No) {
    case 0:
        tryPick(kSoap, Panel_Tool[kSoap]) || tryPick(kTowel0, Panel_Tool[kTowel0]) || tryPick(kShower0, Panel_Tool[kShower0]);
        break;
    case 1:
        tryPick(kFaceMask, Mask_Bowl) || tryPick(kShower1, Panel_Tool[kShower1]) || tryPick(kTowel1, Panel_Tool[kTowel1]);
        break;
    case 2:
        tryPick(kSlice7, Panel_Tool[kSlice7]) || tryPick(kSlice8, Panel_Tool[kSlice8]) || takeBackSlice(kSlice7) ||
            takeBackSlice(kSlice8) || tryPick(kPimpleRemover, Panel_Tool[kPimpleRemover]) ||
            tryPick(kCleanStick, Panel_Tool[kCleanStick]);
        break;
    case 3:
        tryPick(kEyeMaskL, Panel_Tool[kEyeMaskL]) || tryPick(kEyeMaskR, Panel_Tool[kEyeMaskR]) ||
            tryPick(kClipper, Panel_Tool[kClipper]) || tryPick(kNoseStrip, Panel_Tool[kNoseStrip]);
        break;
    case 4:
        // Both are asked even after a hit; their areas do not overlap.
        tryPick(kSteamer, Panel_Tool[kSteamer]);
        tryPick(kSpray, Panel_Tool[kSpray]);
        break;
    default: break;
    }
}

bool SpaView::tryPick(int tool, Sprite* target) {
    Sprite* panelSprite = Panel_Tool[tool];
    if (!target->getBoundingBox().containsPoint(Page_Touch_Pos) || panelSprite->getOpacity() != 255) return false;
    // The soap waits invisible (not transparent) while it is away from its dish.
    if (tool == kSoap && !panelSprite->isVisible()) return false;
    const float fx = game::fitX(), fy = game::fitY();
    Sprite* inHand = Hand_Tool[tool];

    if (isShower(tool)) Loop_Sound_Id = AudioEngine::instance().playEffect("Shower.mp3", true, 1.0f, 0.0f, 1.0f);
    Tap_Sound();
    Tool_In_Hand = true;
    Tool_No = tool;
    // A tool picked again while it still flies home must not be carried off by that flight.
    inHand->stopAllActions();
    panelSprite->stopAllActions();
    if (tool == kSoap)
        panelSprite->setVisible(false);
    else
        panelSprite->setOpacity(tool == kNoseStrip ? 250 : 0);
    inHand->setOpacity(255);

    const Offset& at = kPickOffsets[tool];
    inHand->setPosition(Touch_Pos + Vec2(at.hand.x * fx, at.hand.y * fy));
    if (at.moveProbe) Touch_Probe->setPosition(inHand->getPosition() + Vec2(at.probe.x * fx, at.probe.y * fy));

    switch (tool) {
    case kSoap: startApplication("Char_Mask_Sop2.png"); break;
    case kFaceMask: startApplication("Char_Green_Pink2.png"); break;
    case kShower0:
    case kShower1:
        Shower_Fx->resetSystem();
        schedule([this](float) { Shawer_Check(); }, "Shawer_Check");
        break;
    case kSlice7:
    case kSlice8: inHand->setLocalZOrder(10); break;
    case kPimpleRemover:
        setProbeScale(0.5f * fx, 0.5f * fx);
        if (Pimples_Done == 0) showHint(Pimple_Pos[0]);
        break;
    case kCleanStick:
        setProbeScale(0.5f * fx, 0.5f * fx);
        if (Pimples_Done == 6) showHint(Pimple_Pos[0]);
        break;
    case kEyeMaskL: showHint(fitted({340, 523})); break;
    case kEyeMaskR: showHint(fitted({530, 521})); break;
    case kClipper:
        inHand->setTexture("Use_EyeClipper2_1.png");
        setProbeScale(0.4f * fx, 0.4f * fx);
        break;
    case kNoseStrip: showHint(fitted({418, 519})); break;
    case kSteamer:
        Steam_Fx->resetSystem();
        scheduleOnce([this](float) { Steam_Done(); }, 5.0f, "Steam_Done");
        Loop_Sound_Id = AudioEngine::instance().playEffect("steam machine.mp3", true, 1.0f, 0.0f, 1.0f);
        break;
    case kSpray:
        Smoke_Fx->resetSystem();
        scheduleOnce([this](float) { Sprey_Done(); }, 5.0f, "Sprey_Done");
        break;
    default: break;
    }
    return true;
}

// Only a slice that lies on an eye can be taken back; one flying home or parked is not there.
bool SpaView::takeBackSlice(int tool) {
    const int slice = tool - kSlice7;
    Sprite* inHand = Hand_Tool[tool];
    if (sliceEye_[slice] < 0 || !inHand->getBoundingBox().containsPoint(Touch_Pos)) return false;
    Tap_Sound();
    const int eye = sliceEye_[slice];
    Cucumber_Target[eye] = fitted(kCucumberTargets[eye]);
    sliceEye_[slice] = -1;
    Slices_Placed -= 1;
    unschedule("Kakumber_Done");
    returnTool(tool);
    return true;
}

// A new soap or mask application: the untreated face is photographed into the paint texture,
// which lies above the cover, so the cover shows only where the brush erases the photograph.
void SpaView::startApplication(const std::string& coverFile) {
    if (Face_Cover->getOpacity() >= 254) return;
    ResetAll();
    Face_Cover->setTexture(coverFile);
    Face_Cover->setVisible(true);
    Face_Cover->setOpacity(255);
    Paint_Texture->begin();
    Char_Layer->setScaleY(1);
    Char_Layer->visit();
    Paint_Texture->end();
    Char_Layer->setVisible(false);
    scheduleOnce([this](float) { Layer_Scale(); }, 0.000001f, "Layer_Scale");
}

// ---- Touch move ---------------------------------------------------------------------------------

void SpaView::onTouchMoved(Touch* touch) {
    if (touch->getId() != holdingTouch_) return;
    Touch_Pos = touchPoint;
    if (!Tool_In_Hand || Tool_No < 1 || Tool_No > kTools) return;
    const float fx = game::fitX(), fy = game::fitY();
    Sprite* inHand = Hand_Tool[Tool_No];
    const Offset& at = kMoveOffsets[Tool_No];
    inHand->setPosition(Touch_Pos + Vec2(at.hand.x * fx, at.hand.y * fy));
    if (at.moveProbe)
        Touch_Probe->setPosition(inHand->getPosition() + Vec2(at.probe.x * fx, at.probeRawY ? at.probe.y : at.probe.y * fy));

    switch (Tool_No) {
    case kSoap:
        rubSound("Cream_mask.mp3", 1.06f);
        brush(touch, kSoapBrushOffset);
        break;
    case kFaceMask:
        rubSound("Cream_mask.mp3", 1.06f);
        brush(touch, kMaskBrushOffset);
        break;
    case kTowel0:
    case kTowel1:
        rubSound("towel RUB.mp3", 0.79f);
        Towel_Check();
        break;
    case kSlice7:
    case kSlice8: snapSlice(Tool_No); break;
    case kPimpleRemover: popPimples(); break;
    case kCleanStick: cleanMarks(); break;
    case kEyeMaskL:
    case kEyeMaskR: snapEyeMask(Tool_No); break;
    case kClipper: pluckHairs(); break;
    case kNoseStrip: snapNoseStrip(); break;
    case kSpray: rubSound("Mouth Spray.mp3", 7.54f); break;
    default: break;  // the showers rinse every frame; the steamer only steams
    }
}

void SpaView::rubSound(const char* file, float gate) {
    if (Rub_Sound_On) return;
    Rub_Sound_On = true;
    Loop_Sound_Id = playOnce(file);
    scheduleOnce([this](float) { Sound_Allow(); }, gate, "Sound_Allow");
}

// One erasing stamp per unit of distance from this touch point back to the previous one. The
// points are taken into the layer's space, where the texture's pixels lie: the layer may be
// squeezed by the banner fit, and the hole must open under the finger all the same.
void SpaView::brush(Touch* touch, float offsetY) {
    const Vec2 c = convertToNodeSpace(touch->getLocation());
    const Vec2 p = convertToNodeSpace(touch->getPreviousLocation());
    const float d = (p - c).length();
    Paint_Texture->begin();
    if (d > 1) {
        for (int i = 0; static_cast<float>(i) < d; ++i) {
            Sprite* stamp = Sprite::create("dummy_dot.png");
            stamp->setScale(2);
            stamp->setBlendFunc(BlendFunc::ERASE);
            const Vec2 at = c + (p - c) * (static_cast<float>(i) / d) + Vec2(0, offsetY);
            stamp->setPosition(at);
            Touch_Probe->setPosition(at);
            stamp->visit();
        }
    }
    Paint_Texture->end();
    coverageScan();
}

// ---- Snaps, pimples, hairs ------------------------------------------------------------------------

void SpaView::snapSlice(int tool) {
    const int slice = tool - kSlice7;
    Sprite* inHand = Hand_Tool[tool];
    const int order[2] = {slice == 0 ? 0 : 1, slice == 0 ? 1 : 0};
    for (int eye : order) {
        if (!inHand->getBoundingBox().containsPoint(Cucumber_Target[eye])) continue;
        inHand->setPosition(Cucumber_Target[eye]);
        inHand->setLocalZOrder(tool == kSlice7 ? 9 : 10);
        burst(inHand->getPosition());
        step(tool == kSlice7 ? 4 : 5);
        Tool_In_Hand = false;
        // The other slice cannot take an eye that is already covered.
        Cucumber_Target[eye] = game::kParkingPosition;
        sliceEye_[slice] = eye;
        if (Slices_Placed++ >= 1) scheduleOnce([this](float) { Kakumber_Done(); }, 3.0f, "Kakumber_Done");
        return;
    }
}

void SpaView::snapEyeMask(int tool) {
    const bool left = tool == kEyeMaskL;
    const Vec2 spot = fitted(left ? kLeftMaskSpot : kRightMaskSpot);
    Sprite* inHand = Hand_Tool[tool];
    if (!inHand->getBoundingBox().containsPoint(spot)) return;
    parkHint();
    Tool_In_Hand = false;
    inHand->setPosition(spot);
    burst(spot);
    step(left ? 8 : 9);
    if (Masks_Placed++ >= 1) scheduleOnce([this](float) { EyeMask_Done(); }, left ? 2.0f : 3.0f, "EyeMask_Done");
}

void SpaView::snapNoseStrip() {
    const Vec2 spot = fitted(kNoseSpot);
    Sprite* inHand = Hand_Tool[kNoseStrip];
    if (!inHand->getBoundingBox().containsPoint(spot)) return;
    parkHint();
    Tool_In_Hand = false;
    inHand->setPosition(spot);
    burst(spot);
    step(11);
    scheduleOnce([this](float) { NoseMask_Done(); }, 2.0f, "NoseMask_Done");
}

void SpaView::popPimples() {
    const Rect probe = Touch_Probe->getBoundingBox();
    for (int i = 0; i < kPimples; ++i) {
        Sprite* pimple = Pimples[i];
        if (!pimple->getBoundingBox().intersectsRect(probe) || pimple->getOpacity() != 255) continue;
        Pimples_Done += 1;
        Pimple_Fx->setPosition(pimple->getPosition());
        Pimple_Fx->resetSystem();
        pimple->setOpacity(250);
        pimple->setTexture("Character_pimpalBlast.png");
        parkHint();
        playOnce("pimple remove.mp3");
        if (Pimples_Done > 5) {
            burst(Face_Cover->getPosition());
            step(6);
            appriciation();
        }
    }
}

void SpaView::cleanMarks() {
    const Rect probe = Touch_Probe->getBoundingBox();
    for (int i = 0; i < kPimples; ++i) {
        Sprite* pimple = Pimples[i];
        if (!pimple->getBoundingBox().intersectsRect(probe) || pimple->getOpacity() != 250) continue;
        Pimples_Done += 1;
        Pimple_Fx->setPosition(pimple->getPosition());
        Pimple_Fx->resetSystem();
        pimple->setOpacity(0);
        parkHint();
        playOnce("pimple remove.mp3");
        if (Pimples_Done == 12) {
            burst(Face_Cover->getPosition());
            step(7);
            appriciation();
        }
    }
}

void SpaView::pluckHairs() {
    if (Clipper_Shut) return;
    const Rect probe = Touch_Probe->getBoundingBox();
    for (int i = 0; i < kBrowHairs; ++i) {
        for (Sprite* hair : {Brow_Hair_L[i], Brow_Hair_R[i]}) {
            if (!hair->getBoundingBox().intersectsRect(probe) || hair->getOpacity() != 255) continue;
            Clipper_Shut = true;
            Hand_Tool[kClipper]->setTexture("Use_EyeClipper2_2.png");
            scheduleOnce([this](float) { Eyeliper_Texture(); }, 0.1f, "Eyeliper_Texture");
            Hairs_Plucked += 1;
            hair->setOpacity(250);
            const float x = (hair == Brow_Hair_L[i] ? Brow_Pos_L[i] : Brow_Pos_R[i]).x;
            hair->runAction(Sequence::create({JumpBy::create(0.5f, {0, 0}, 10, 1),
                                              Spawn::create({RotateBy::create(1, 720), MoveTo::create(1, {x, -200})})}));
            playOnce("eyebrow hair pick.mp3");
        }
    }
    if (Hairs_Plucked > 11) {
        appriciation();
        Clipper_Shut = true;
        unschedule("Eyeliper_Texture");
        step(10);
        burst(fitted({389, 607}));
    }
}

// ---- Touch end ----------------------------------------------------------------------------------

void SpaView::onTouchEnded(Touch* touch) {
    if (touch->getId() != holdingTouch_) return;
    holdingTouch_ = -1;
    AudioEngine::instance().stopEffect(Loop_Sound_Id);
    if (Tool_In_Hand) releaseTool();
}

// The system took the finger away: the tool goes home as if let go, rather than hang in the air.
void SpaView::onTouchCancelled(Touch* touch) { onTouchEnded(touch); }

void SpaView::releaseTool() {
    parkHint();
    Tool_In_Hand = false;
    Touch_Disable();
    parkProbe();
    scheduleOnce([this](float) { Touch_Enable(); }, 0.2f, "Touch_Enable");
    AudioEngine::instance().stopEffect(Loop_Sound_Id);
    Sprite* inHand = Hand_Tool[Tool_No];
    switch (Tool_No) {
    case kSoap:
        inHand->runAction(Sequence::create({MoveTo::create(0.2f, Panel_Tool[kSoap]->getPosition()),
                                            CallFunc::create([this] { Soap_Textuer_Change(); }),
                                            Place::create(game::kParkingPosition)}));
        return;
    case kShower0:
    case kShower1:
        unschedule("Shawer_Check");
        Shower_Fx->stopSystem();
        break;
    case kSlice7:
    case kSlice8: inHand->setLocalZOrder(9); break;
    case kClipper: inHand->setTexture("Use_EyeClipper2_1.png"); break;
    case kSteamer:
        unschedule("Steam_Done");
        Steam_Fx->stopSystem();
        break;
    case kSpray:
        unschedule("Sprey_Done");
        Smoke_Fx->stopSystem();
        break;
    default: break;
    }
    returnTool(Tool_No);
}

void SpaView::returnTool(int tool, std::uint8_t panelOpacity) {
    Sprite* inHand = Hand_Tool[tool];
    Sprite* panelSprite = Panel_Tool[tool];
    inHand->runAction(Sequence::create({MoveTo::create(0.2f, panelSprite->getPosition()), FadeTo::create(0.1f, 0)}));
    panelSprite->runAction(Sequence::create({DelayTime::create(0.2f), FadeTo::create(0.1f, panelOpacity)}));
}
