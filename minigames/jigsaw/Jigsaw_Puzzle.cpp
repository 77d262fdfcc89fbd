#include "minigames/jigsaw/Jigsaw_Puzzle.h"

#include "app/effects.h"
#include "app/globals.h"
#include "engine/audio.h"
#include "engine/event.h"
#include "engine/event_log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "menus/setting_panel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using namespace zel;

ZELVORA_REGISTER_SCREEN(Jigsaw_Puzzle)

namespace {

// The rockets' delayed volleys on the layer, so the won popup can call off those still to come.
constexpr int kRocketVolleyTag = 6301;

struct Difficulty {
    int pieces;
    const char* usePrefix;
    const char* thumbPrefix;
    const char* shadowFile;
    Vec2 targets[Jigsaw_Puzzle::kMaxPieces];
};

// Index d − 1 for JigsawDifficulty d.
const Difficulty kDifficulties[3] = {
    {4, "easy_use", "easy_thumb", "Easy_Shadow.png", {{257, 664}, {526, 712}, {263, 466}, {530, 515}}},
    {6, "normal_use", "normal_thumb", "normal_Shadow.png",
     {{212, 665}, {441, 710}, {616, 670}, {216, 462}, {389, 508}, {556, 470}}},
    {9, "hard_use", "hard_thumb", "Hard_Shadow.png",
     {{190, 731}, {421, 766}, {616, 735}, {194, 595}, {379, 591}, {568, 600}, {152, 462}, {376, 426}, {612, 463}}},
};

const Difficulty* chosenDifficulty() {
    if (JigsawDifficulty < 1 || JigsawDifficulty > 3) return nullptr;
    return &kDifficulties[JigsawDifficulty - 1];
}

// The stored key and the global mirroring it, for category d (1..3).
struct CategoryCounter {
    const char* key;
    int* value;
};
CategoryCounter categoryCounter(int d) {
    switch (d) {
    case 1: return {"UnlockedJigsawEasy", &UnlockedJigsawEasy};
    case 2: return {"UnlockedJigsawNormal", &UnlockedJigsawNormal};
    default: return {"UnlockedJigsawHard", &UnlockedJigsawHard};
    }
}


std::string pieceFile(const std::string& prefix, int level, int piece) {
    return prefix + "_" + std::to_string(level) + "_" + std::to_string(piece) + ".png";
}

// A coin toss on the 32-bit source: its lowest bit.
bool coinToss() { return (random::arc4() & 1u) != 0; }

} // namespace

Scene* Jigsaw_Puzzle::createScene() { return game::createScreenScene<Jigsaw_Puzzle>(); }

// ---- Building the board -----------------------------------------------------------------------

bool Jigsaw_Puzzle::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    // A panel that fails to build is left out; the board still plays, it just cannot report.
    panel = game::attachPanel(this, panelClaim_, Jigsaw_setting, {.z = 50, .parkMinigameButton = true});

    bg = createSprite(this, "Zelvora_Fruit_Bg.png", {384 * fx, 512 * fy}, fx, fy, 0);

    if (const Difficulty* d = chosenDifficulty()) {
        Total_Card = d->pieces;
        usePrefix = d->usePrefix;
        thumbPrefix = d->thumbPrefix;
        shadowFile = d->shadowFile;
    } else {
        logDebug("Jigsaw_Puzzle: no category chosen (JigsawDifficulty " + std::to_string(JigsawDifficulty) +
                 "), the board has no pictures");
    }
    pieceCount_ = std::clamp(Total_Card, 0, kMaxPieces);

    board = createSprite(this, "Jigsaw_PuzzlePopup.png", {384 * fx, 636 * fy}, fx, fy, 0);

    levelLabel = Label::createWithTTF("Level." + std::to_string(JigsawLevel), "LuckiestGuy_3.ttf", 50);
    levelLabel->setScale(1);
    levelLabel->setPosition(389 * fx, 966 * fy);
    addChild(levelLabel);

    picture = ProgressTimer::create(Sprite::create("main_image_" + std::to_string(JigsawLevel) + ".png"));
    picture->setType(ProgressTimer::Type::RADIAL);
    picture->setPercentage(0);
    picture->setPosition(385 * fx, 594 * fy);
    picture->setScale(fx, fy);
    addChild(picture);

    shadow = createSprite(this, shadowFile, {385 * fx, 594 * fy}, fx, fy, 0);

    for (int k = 0; k < pieceCount_; ++k) pieceOrder[k] = kFirstTag + k;
    randomize(pieceOrder, pieceCount_);

    Targate_PositionGet();

    for (int n = 1; n <= pieceCount_; ++n) {
        Sprite* piece = createSprite(this, pieceFile(usePrefix, JigsawLevel, n), targetPosition[n - 1], fx, fy, 0);
        piece->setOpacity(0);
        piece->setTag(kFirstTag + n - 1);
        targetPieces[n - 1] = piece;
    }

    tray = createSprite(this, "Jigsaw_PuzzlePanel.png", {384 * fx, 138 * fy}, fx, fy, 0);
    buildTray();

    placeParticle = ParticleSystem::create("toolComplete.plist");
    placeParticle->setPosition(5120000 * fx, 384 * fy);
    placeParticle->setScale(fx, fy);
    addChild(placeParticle, 15);

    const Vec2 rockets[3] = {{554, 742}, {354, 742}, {154, 742}};
    for (int r = 0; r < 3; ++r)
        fireworks[r] = createSprite(this, "Fire_Color_1.png", {rockets[r].x * fx, rockets[r].y * fy}, fx, fy, 20);

    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = true});
    return true;
}

void Jigsaw_Puzzle::Targate_PositionGet() {
    const float fx = game::fitX(), fy = game::fitY();
    if (const Difficulty* d = chosenDifficulty())
        for (int n = 0; n < d->pieces; ++n) targetPosition[n] = {d->targets[n].x * fx, d->targets[n].y * fy};
    const float slotX[kTraySlots] = {677, 498, 299, 103};
    for (int s = 0; s < kTraySlots; ++s) traySlot[s] = {slotX[s] * fx, 179 * fy};
    waitingPosition = {-203 * fx, 179 * fy};
}

void Jigsaw_Puzzle::randomize(int* values, int count) {
    for (int i = count; i >= 1; --i) {
        const auto j = static_cast<int>(random::arc4() % static_cast<std::uint32_t>(i));
        std::swap(values[i - 1], values[j]);
    }
}

FiniteTimeAction* Jigsaw_Puzzle::entry(float delay, const Vec2& slot) const {
    const float fx = game::fitX(), fy = game::fitY();
    return Sequence::create({DelayTime::create(delay), Show::create(),
                             Spawn::create({EaseBackOut::create(ScaleTo::create(0.25f, fx, fy)), MoveTo::create(0.25f, slot)})});
}

void Jigsaw_Puzzle::buildTray() {
    for (int k = 0; k < pieceCount_; ++k) {
        const int tag = pieceOrder[k];
        placed[k] = 0;
        Sprite* thumb = createSprite(this, pieceFile(thumbPrefix, JigsawLevel, tag - (kFirstTag - 1)), waitingPosition, 0, 0, 10);
        thumb->setVisible(false);
        thumb->setTag(tag);
        trayPieces[k] = thumb;
        if (k < kTraySlots) {
            // A short wiggle once it has landed, so the child sees the tray is live.
            thumb->runAction(Sequence::create({entry(0.5f * static_cast<float>(k), traySlot[k]), RotateBy::create(0.2f, -5),
                                               RotateBy::create(0.2f, 5), RotateBy::create(0.2f, -5), RotateBy::create(0.2f, 5)}));
        }
    }
}

// ---- Dragging ---------------------------------------------------------------------------------

bool Jigsaw_Puzzle::onTouchBegan(Touch* touch) {
    // One thumbnail at a time: a second finger is not taken while one is held.
    if (isDragging) return false;
    int chosen = -1;
    for (int k = 0; k < pieceCount_; ++k) {
        const Sprite* thumb = trayPieces[k];
        if (thumb && !placed[k] && thumb->isVisible() && thumb->getNumberOfRunningActions() == 0 && hits(thumb))
            chosen = k;
    }
    if (chosen < 0) return true;

    Sprite* thumb = trayPieces[chosen];
    Tap_Sound();
    isDragging = true;
    dragTouchId_ = touch->getId();
    dragTray = chosen;
    dragPiece = thumb->getTag() - kFirstTag;
    startPos = thumb->getPosition();
    for (int s = 0; s < kTraySlots; ++s)
        if (traySlot[s] == startPos) vacatedSlot = s;
    thumb->setLocalZOrder(20);
    thumb->setScale(game::fitAverage());
    return true;
}

void Jigsaw_Puzzle::onTouchMoved(Touch* touch) {
    if (!isDragging || touch->getId() != dragTouchId_) return;
    // Held above the finger so the child can see the piece and where it goes.
    trayPieces[dragTray]->setPosition(touchPoint.x, touchPoint.y + 100);
}

bool Jigsaw_Puzzle::snapsHome(const Sprite* thumb, const Sprite* piece) const {
    const Rect a = thumb->getBoundingBox();
    const Rect b = piece->getBoundingBox();
    return std::fabs(a.getMidX() - b.getMidX()) <= 90 * game::fitX() && std::fabs(a.getMidY() - b.getMidY()) <= 90 * game::fitY();
}

void Jigsaw_Puzzle::onTouchEnded(Touch* touch) {
    if (!isDragging || touch->getId() != dragTouchId_) return;
    Sprite* thumb = trayPieces[dragTray];
    const Sprite* home = (dragPiece >= 0 && dragPiece < pieceCount_) ? targetPieces[dragPiece] : nullptr;
    if (home && snapsHome(thumb, home)) {
        snap(thumb);
    } else {
        thumb->runAction(MoveTo::create(0.2f, startPos));
        // The background's wait is only a lock, so a child who keeps missing is not scolded every time.
        if (coinToss() && bg->getNumberOfRunningActions() == 0) {
            bg->runAction(DelayTime::create(1.0f));
            wrong_appriciation();
        }
    }
    endDrag(thumb);
}

void Jigsaw_Puzzle::onTouchCancelled(Touch* touch) {
    // The system took the touch away: the thumbnail goes home without a verdict.
    if (!isDragging || touch->getId() != dragTouchId_) return;
    Sprite* thumb = trayPieces[dragTray];
    thumb->runAction(MoveTo::create(0.2f, startPos));
    endDrag(thumb);
}

void Jigsaw_Puzzle::endDrag(Sprite* thumb) {
    isDragging = false;
    dragTouchId_ = -1;
    thumb->setLocalZOrder(10);
    dragPiece = 0;
}

void Jigsaw_Puzzle::snap(Sprite* thumb) {
    const float fx = game::fitX(), fy = game::fitY();
    Sprite* piece = targetPieces[dragPiece];
    placed[dragTray] = 1;
    game::playEffectOnce("button_arrows.mp3");
    check_position();
    thumb->setPosition(game::kParkingPosition);
    piece->runAction(Sequence::create(
        {FadeTo::create(0.1f, 255), ScaleTo::create(0.2f, 1.1f * fx, 1.1f * fy), ScaleTo::create(0.2f, fx, fy)}));
    placeParticle->setPosition(piece->getPosition());
    placeParticle->resetSystem();
    game::playEffectOnce("Sparkle 2.mp3");
    ++placedCount;
    if (coinToss()) appriciation();
    if (placedCount >= pieceCount_) scheduleOnce([this](float) { check_done(); }, 2.0f, "check_done");
}

// The tray shows the first four unplaced thumbnails in tray order, the first at slot 0 (right).
// After the one at slot s is placed, the walk from it upward hands the unplaced ones the counter
// values 3, 2, 1, ... and sends each to refillTargets[c], which for c ≥ s is slot 3 + s − c: the
// thumbnails left of s move one slot right and the next waiting one enters at slot 3. The walk
// stops at the first counter below s, which is the first thumbnail that stays where it is.
void Jigsaw_Puzzle::check_position() {
    const int s = vacatedSlot;
    for (int j = s; j < kTraySlots; ++j) refillTargets[j] = traySlot[kTraySlots - 1 + s - j];
    int c = kTraySlots - 1;
    for (int i = dragTray; i < pieceCount_; ++i) {
        if (placed[i]) continue;
        if (c + 1 <= s) break;
        trayPieces[i]->runAction(entry(0.1f * static_cast<float>(i), refillTargets[c]));
        --c;
    }
}

// ---- Level finished ---------------------------------------------------------------------------

void Jigsaw_Puzzle::check_done() {
    picture->setLocalZOrder(1);
    picture->runAction(ProgressTo::create(1.0f, 100));
    for (int n = 0; n < pieceCount_; ++n) targetPieces[n]->runAction(FadeTo::create(0.5f, 50));

    schedule([this](float) { FireParticle(); }, 2.0f, 2, 0.2f, "FireParticle");

    JigsawLevel += 1;
    Temp = JigsawLevel;
    scheduleOnce([this](float) { Complate_Action(); }, 5.0f, "Complate_Action");

    storeProgress();
}

void Jigsaw_Puzzle::storeProgress() {
    const int d = JigsawDifficulty;
    // Only categories 1..3 have progress; anything else would index past the tables.
    const bool category = d >= 1 && d <= 3;
    if (category && Temp >= CheckCurrentLevel[d]) CheckCurrentLevel[d] = Temp;

    KeyValueStore& store = KeyValueStore::instance();
    if (JigsawLevel > kLastLevel) {
        if (panel) panel->OpenSetting_Pannal();
        int* finished = std::find(CheckJigsawCatagory + 1, CheckJigsawCatagory + 4, 0);
        if (finished == CheckJigsawCatagory + 4) return;  // three categories unlocked in this run already
        *finished = 1;
        UnlockedJigsawCategory += 1;
        store.setIntegerForKey("UnlockedJigsawCategory", UnlockedJigsawCategory);
        store.flush();
        UnlockedJigsawCategory = store.getIntegerForKey("UnlockedJigsawCategory");
        return;
    }
    if (!category) return;
    const CategoryCounter counter = categoryCounter(d);
    if (*counter.value < kLastLevel + 1) {
        // The highest level reached, never lower than what was unlocked before.
        store.setIntegerForKey(counter.key, std::max(CheckCurrentLevel[d], *counter.value));
        store.flush();
        *counter.value = store.getIntegerForKey(counter.key);
    }
}

void Jigsaw_Puzzle::Complate_Action() {
    if (JigsawLevel >= kLastLevel + 1) return;
    AudioEngine::instance().stopAllEffects();
    unschedule("FireParticle");
    // A volley already on its way would still fire its rockets (and their sound) under the popup.
    while (getActionByTag(kRocketVolleyTag)) stopActionByTag(kRocketVolleyTag);
    if (panel) panel->Set_btn_position(2, 0.5f);
}

// ---- Rockets ----------------------------------------------------------------------------------

void Jigsaw_Puzzle::FireParticle() {
    const float gap = 0.7f + 0.3f * static_cast<float>(static_cast<double>(random::arc4()) / 4294967295.0);
    Action* volley = Sequence::create({DelayTime::create(2.0f), CallFunc::create([this] { Blash_FireColor(1); }),
                                       DelayTime::create(gap), CallFunc::create([this] { Blash_FireColor(3); })});
    volley->setTag(kRocketVolleyTag);
    runAction(volley);
}

void Jigsaw_Puzzle::Blash_FireColor(int n) {
    if (n < 1 || n > 3) return;
    Animation burst;
    burst.delayPerUnit = 0.1f;
    for (int f = 2; f <= 11; ++f) burst.frames.push_back("Fire_Color_" + std::to_string(f) + ".png");
    burst.frames.push_back("Fire_Color_1.png");
    fireworks[n - 1]->runAction(Animate::create(burst));
    game::playEffectOnce("Rocket.mp3");
}
