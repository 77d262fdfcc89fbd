// The jigsaw board: the pieces of the chosen level wait as thumbnails in a tray, four at a time in
// shuffled order; the child drags each onto its place, where the full piece fades in. When all are
// placed the picture is revealed with rockets, progress is stored and the won popup opens (after
// the last level of a category the panel opens instead, and the next category unlocks).
#pragma once

#include "app/screen.h"
#include "menus/setting_panel.h"
#include "engine/action.h"
#include "engine/sprite.h"
#include "engine/ui/progress.h"

#include <string>


class Jigsaw_Puzzle : public game::ScreenLayer {
public:
    static constexpr int kMaxPieces = 9;
    static constexpr int kTraySlots = 4;
    static constexpr int kLastLevel = 22;
    // Tag of piece n's sprites is kFirstTag + n − 1.
    static constexpr int kFirstTag = 100;

    static zel::Scene* createScene();
    bool init() override;

    // Target positions of the current difficulty's pieces, the tray slots and the waiting point.
    void Targate_PositionGet();
    // Fisher–Yates on the 32-bit random source: for i = count down to 1, j = r mod i, swap i − 1 and j.
    static void randomize(int* values, int count);
    // The tray closes up after a snap (see the .cpp for the walk).
    void check_position();
    // All placed: reveal, rockets, progress stored.
    void check_done();
    // The won popup, 5 s after check_done, for levels 1..21.
    void Complate_Action();
    void FireParticle();
    // Rocket n (1..3) bursts.
    void Blash_FireColor(int n);

    // Pieces on this board: Total_Card when the board was built, within 0..kMaxPieces.
    int pieceCount() const { return pieceCount_; }

    zel::Sprite* bg = nullptr;
    zel::Sprite* board = nullptr;
    zel::Label* levelLabel = nullptr;
    zel::Sprite* shadow = nullptr;
    zel::Sprite* tray = nullptr;
    setting_panel* panel = nullptr;

    std::string usePrefix, thumbPrefix, shadowFile;
    // Centre of full piece n at index n − 1.
    zel::Vec2 targetPosition[kMaxPieces];
    // Slot 0 is the right-hand end of the tray, slot 3 the left.
    zel::Vec2 traySlot[kTraySlots];
    zel::Vec2 waitingPosition;

    // Full piece n at index n − 1, at its target, opacity 0 until placed.
    zel::Sprite* targetPieces[kMaxPieces] = {};
    // Tags kFirstTag.. in shuffled order; tray index k shows the piece tagged pieceOrder[k].
    int pieceOrder[kMaxPieces] = {};
    zel::Sprite* trayPieces[kMaxPieces] = {};
    // Per tray index, 1 once its thumbnail is placed.
    int placed[kMaxPieces] = {};
    int placedCount = 0;
    bool isDragging = false;
    int dragTray = -1;
    int dragPiece = 0;
    zel::Vec2 startPos;
    int vacatedSlot = 0;
    zel::Vec2 refillTargets[kTraySlots];

    zel::ProgressTimer* picture = nullptr;
    zel::Sprite* fireworks[3] = {};
    zel::ParticleSystem* placeParticle = nullptr;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onTouchMoved(zel::Touch* touch) override;
    void onTouchEnded(zel::Touch* touch) override;
    void onTouchCancelled(zel::Touch* touch) override;
    // The in-game panel owns the back key here.
    void onBackKey() override {}

private:
    game::RegistryPointer<setting_panel> panelClaim_;
    void buildTray();
    // A thumbnail's way into the tray: after `delay`, show, then grow and move to `slot` in 0.25 s.
    zel::FiniteTimeAction* entry(float delay, const zel::Vec2& slot) const;
    bool snapsHome(const zel::Sprite* thumb, const zel::Sprite* piece) const;
    void snap(zel::Sprite* thumb);
    void storeProgress();
    // Ends the drag in every case: the thumbnail back in the tray's layer order.
    void endDrag(zel::Sprite* thumb);

    int pieceCount_ = 0;
    // The finger that holds the thumbnail; other fingers neither move nor drop it.
    int dragTouchId_ = -1;
};
