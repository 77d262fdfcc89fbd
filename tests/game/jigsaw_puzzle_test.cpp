// The jigsaw board played by drags: the tray, the snap, the reveal, the stored progress and the
// won popup.
#include "harness.h"

#include "app/screen.h"
#include "engine/director.h"
#include "engine/random.h"
#include "menus/setting_panel.h"
#include "minigames/jigsaw/Jigsaw_Puzzle.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

using testing_support::GameTest;
namespace points = testing_support::points;
using zel::Vec2;

namespace {

// Slots run from right to left: slot 0 is the rightmost at x 677, slot 3 the leftmost at x 103.
// Tests compare positions with these exactly, so a thumbnail still in flight doesn't match.
const Vec2 kSlots[4] = {{677, 179}, {498, 179}, {299, 179}, {103, 179}};
// Left of the visible area (negative x) at the height of the slots, so a waiting thumbnail comes
// in from the left end.
const Vec2 kWaiting{-203, 179};

// Goes through the screen box rather than getPosition(), so the result doesn't depend on the
// node's anchor or parent and can be passed straight to a tap or drag.
Vec2 centreOf(const zel::Node* n) {
    const zel::Rect r = game::Session::screenBox(n);
    return {r.getMidX(), r.getMidY()};
}

} // namespace

// Fixture that plays the board through touches. openPuzzle() puts a board on screen, settle()
// waits until the tray is still, and dragTo() or solve() then moves thumbnails by simulated drags.
// The order matters: a thumbnail still entering or shifting is not at its slot, and solve() picks
// only from those that ready() accepts. The helpers read the board's own arrays, where trayPieces
// is in shuffled order and targetPieces in picture order; the tag links the two.
class JigsawPuzzleTest : public GameTest {
protected:
    // The board of `level` in `category`, as the level menu opens it (without its fade).
    Jigsaw_Puzzle* openPuzzle(int category, int level) {
        // Boots only when no run is going. A test can therefore boot first with a prepared store
        // or seed, and several boards opened in a row share the counters of one run.
        if (!session_) boot();
        s().advance(1.0);
        // The choice travels in globals, so all three are set before the scene is created; the
        // board takes its piece count and image names from them.
        WichMinigame = 2;
        JigsawDifficulty = category;
        JigsawLevel = level;
        game::replaceWithScreen("Jigsaw_Puzzle", zel::Transition::none());
        // The replacement needs a frame to take effect; puzzle() below looks into the scene that
        // is running by then.
        s().frames(1);
        // The title screen had switched input off for its first second and was left before
        // switching it on again; a replacement without transition does not do it.
        zel::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        // Taken after that frame, so since() measures from the board's appearance and not from the
        // boot.
        created_ = s().time();
        return puzzle();
    }
    // Gives null when the scene's first child is of another class, for example while a different
    // screen is showing.
    Jigsaw_Puzzle* puzzle() { return dynamic_cast<Jigsaw_Puzzle*>(s().scene()->getChildren().front()); }
    double since() const { return s_time() - created_; }
    double s_time() const { return zel::Director::getInstance()->getTime(); }

    // At rest in the tray: shown, idle and not yet placed.
    static bool ready(const Jigsaw_Puzzle* p, int k) {
        // A thumbnail in its entrance delay or in flight has a running action and so isn't ready,
        // even when it is already visible.
        const zel::Sprite* t = p->trayPieces[k];
        return t && !p->placed[k] && t->isVisible() && t->getNumberOfRunningActions() == 0;
    }
    // Looks at every thumbnail, the hidden ones too, because a delayed entrance also counts as a
    // running action. The check comes before the frame, so a tray already at rest costs no time.
    // The limit of 300 frames is 5 s at 60 frames a second.
    void settle(const Jigsaw_Puzzle* p) {
        for (int i = 0; i < 300; ++i) {
            bool busy = false;
            for (int k = 0; k < p->pieceCount(); ++k) busy |= p->trayPieces[k]->getNumberOfRunningActions() > 0;
            if (!busy) return;
            s().frames(1);
        }
        // This records a failure but doesn't end the test; the caller goes on with a moving tray.
        ADD_FAILURE() << "the tray never came to rest";
    }
    // Tags start at 100 in picture order: a thumbnail tagged 103 belongs to targetPieces[3],
    // wherever the shuffle put it in the tray.
    zel::Sprite* homeOf(const Jigsaw_Puzzle* p, int k) { return p->targetPieces[p->trayPieces[k]->getTag() - 100]; }
    // Drags thumbnail k so that its centre ends `offset` away from the centre of `target`
    // (its own place by default); the finger is 100 below the thumbnail.
    void dragTo(Jigsaw_Puzzle* p, int k, Vec2 offset = {0, 0}, const zel::Sprite* target = nullptr) {
        const Vec2 from = centreOf(p->trayPieces[k]);
        // The 100 is taken off because the thumbnail rides that far above the finger. For a place
        // at (257, 664) and an offset of (90, 0), the finger ends at (347, 564) and the
        // thumbnail's centre at (347, 664).
        const Vec2 to = centreOf(target ? target : homeOf(p, k)) + offset - Vec2(0, 100);
        s().drag(from.x, from.y, to.x, to.y, 0.2);
    }
    // The tray index of the thumbnail resting at slot `slot`, or −1.
    int atSlot(const Jigsaw_Puzzle* p, int slot) {
        for (int k = 0; k < p->pieceCount(); ++k)
            if (ready(p, k) && p->trayPieces[k]->getPosition() == kSlots[slot]) return k;
        return -1;
    }
    // The tray as the child sees it: first four unplaced in tray order at slots 0..3, the rest
    // hidden at the waiting point.
    void expectTrayClosedUp(const Jigsaw_Puzzle* p) {
        // Counts unplaced thumbnails only, so the slot follows from the rank and not from k. With
        // thumbnail 1 placed, 0, 2, 3 and 4 are expected at slots 0 to 3, and 5 onwards at the
        // waiting point. Positions are compared exactly, so call settle() first.
        int shown = 0;
        for (int k = 0; k < p->pieceCount(); ++k) {
            if (p->placed[k]) continue;
            const zel::Sprite* t = p->trayPieces[k];
            if (shown < 4) {
                EXPECT_TRUE(t->isVisible()) << k;
                EXPECT_EQ(t->getPosition(), kSlots[shown]) << k;
                EXPECT_FLOAT_EQ(t->getScaleX(), 1) << k;
            } else {
                EXPECT_FALSE(t->isVisible()) << k;
                EXPECT_EQ(t->getPosition(), kWaiting) << k;
            }
            ++shown;
        }
    }
    // Places every piece but the last `leave`, picking the resting thumbnails in the order `pick` gives.
    void solve(Jigsaw_Puzzle* p, int (*pick)(int readyCount) = nullptr, int leave = 0) {
        // Each round places one piece, so the largest board needs nine; the guard ends the loop if
        // the count stops rising. Counting from placedCount lets a second call finish a board that
        // an earlier one left partly solved.
        for (int guard = 0; p->placedCount < p->pieceCount() - leave && guard < 50; ++guard) {
            settle(p);
            std::vector<int> resting;
            for (int k = 0; k < p->pieceCount(); ++k)
                if (ready(p, k)) resting.push_back(k);
            // A fatal assertion leaves only solve(), not the calling test, so callers that depend
            // on the result check placedCount or its effects themselves.
            ASSERT_FALSE(resting.empty());
            // The list is in tray order, which on screen runs from right to left: index 0 is the
            // rightmost thumbnail and size − 1 the leftmost. Without a pick function the rightmost
            // is taken.
            const int k = resting[static_cast<std::size_t>(pick ? pick(static_cast<int>(resting.size())) : 0)];
            const int before = p->placedCount;
            dragTo(p, k);
            // The count has to rise with the drop itself, before any animation has run, which is
            // why nothing settles between the drag and this check.
            ASSERT_EQ(p->placedCount, before + 1) << "thumbnail " << k << " did not snap home";
        }
    }
    // (384, 512) is the middle of the 768 × 1024 design area. The comparison is exact, so a popup
    // still sliding in counts as not shown.
    bool popupShown(const setting_panel* panel) { return panel->popup->getPosition() == Vec2(384, 512); }

    double created_ = 0;
};

// ---- The board --------------------------------------------------------------------------------

TEST_F(JigsawPuzzleTest, EachCategoryBuildsItsPiecesAndFillsTheTrayWithFour) {
    struct Case {
        int category, pieces;
        const char *use, *thumb, *shadow;
    };
    // The names are compared letter for letter, so the mixed capitals of the shadow files matter.
    const Case cases[] = {{1, 4, "easy_use", "easy_thumb", "Easy_Shadow.png"},
                          {2, 6, "normal_use", "normal_thumb", "normal_Shadow.png"},
                          {3, 9, "hard_use", "hard_thumb", "Hard_Shadow.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // A fresh run for each category keeps one board's globals and log out of the next case.
        boot();
        Jigsaw_Puzzle* p = openPuzzle(c.category, 5);
        EXPECT_EQ(Total_Card, c.pieces);
        EXPECT_EQ(p->shadow->displayedFile(), c.shadow);
        EXPECT_EQ(p->picture->displayedFile(), "main_image_5.png");
        EXPECT_FLOAT_EQ(p->picture->getPercentage(), 0);
        EXPECT_EQ(*p->levelLabel->displayedText(), "Level.5");
        EXPECT_EQ(p->panel, Jigsaw_setting);
        EXPECT_EQ(p->panel->minigameBtn->getPosition(), game::kParkingPosition);

        std::vector<int> order(p->pieceOrder, p->pieceOrder + c.pieces);
        // Sorts a copy, so the board's own order stays as drawn. The sorted copy must be 100, 101
        // and so on without a gap, which shows that the shuffle neither lost nor doubled a piece.
        std::sort(order.begin(), order.end());
        for (int n = 1; n <= c.pieces; ++n) {
            EXPECT_EQ(order[static_cast<std::size_t>(n - 1)], 99 + n);
            const zel::Sprite* piece = p->targetPieces[n - 1];
            EXPECT_EQ(piece->displayedFile(), std::string(c.use) + "_5_" + std::to_string(n) + ".png");
            EXPECT_EQ(piece->getTag(), 99 + n);
            // Target pieces are on the board from the start but fully transparent; a snap only has
            // to raise the opacity.
            EXPECT_EQ(piece->getOpacity(), 0);
        }
        for (int k = 0; k < c.pieces; ++k) {
            // The tag gives the image number: tag 103 is piece 4, so on the easy board its
            // thumbnail must be easy_thumb_5_4.png.
            const int n = p->pieceOrder[k] - 99;
            EXPECT_EQ(p->trayPieces[k]->displayedFile(), std::string(c.thumb) + "_5_" + std::to_string(n) + ".png");
            EXPECT_EQ(p->trayPieces[k]->getTag(), p->pieceOrder[k]);
        }
        // The thumbnails are still entering when the board opens, and the slot check needs them at
        // rest.
        settle(p);
        expectTrayClosedUp(p);
    }
}

// The places run row by row from the top left: two by two, three by two and three by three. They
// are measured as screen centres, the same measure dragTo() aims with, so a shifted place would
// also shift every drag in this file.
TEST_F(JigsawPuzzleTest, TargetsAreTheCentresOfThePlaces) {
    const std::map<int, std::vector<Vec2>> targets = {
        {1, {{257, 664}, {526, 712}, {263, 466}, {530, 515}}},
        {2, {{212, 665}, {441, 710}, {616, 670}, {216, 462}, {389, 508}, {556, 470}}},
        {3, {{190, 731}, {421, 766}, {616, 735}, {194, 595}, {379, 591}, {568, 600}, {152, 462}, {376, 426}, {612, 463}}}};
    for (const auto& [category, places] : targets) {
        boot();
        Jigsaw_Puzzle* p = openPuzzle(category, 1);
        for (std::size_t n = 0; n < places.size(); ++n) EXPECT_EQ(centreOf(p->targetPieces[n]), places[n]) << category << " " << n + 1;
    }
}

TEST_F(JigsawPuzzleTest, EasyThumbnailsEnterHalfASecondApartAndHardOnesWaitBeyondFour) {
    for (int category : {1, 3}) {
        SCOPED_TRACE(category);
        boot();
        Jigsaw_Puzzle* p = openPuzzle(category, 2);
        std::array<double, 9> entered{};
        // Minus one means not seen yet. Zero wouldn't do, because the first thumbnail appears at
        // about 0 s.
        entered.fill(-1);
        while (since() < 3.0) {
            for (int k = 0; k < p->pieceCount(); ++k)
                if (entered[static_cast<std::size_t>(k)] < 0 && p->trayPieces[k]->isVisible())
                    entered[static_cast<std::size_t>(k)] = since();
            s().frames(1);
        }
        // Expected at 0, 0.5, 1.0 and 1.5 s. Visibility is sampled once a frame, so a reading can
        // be a frame late; one and a half frames are allowed.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(entered[static_cast<std::size_t>(k)], 0.5 * k, 1.5 / 60) << k;
        // Still minus one after 3 s: thumbnails from the fifth on have never been visible.
        for (int k = 4; k < p->pieceCount(); ++k) EXPECT_LT(entered[static_cast<std::size_t>(k)], 0) << k;
        expectTrayClosedUp(p);
    }
}

// Pins both the result of the shuffle and the number of values it draws. A change to either alters
// every tray order that follows from a given seed.
TEST_F(JigsawPuzzleTest, ShuffleIsFisherYatesOnTheThirtyTwoBitSource) {
    boot();
    // The documented walk, on values drawn from the same seed.
    zel::random::seedArc4(77);
    std::uint32_t r[9];
    for (auto& v : r) v = zel::random::arc4();
    int want[9] = {100, 101, 102, 103, 104, 105, 106, 107, 108};
    // Walks from the last entry to the first and swaps entry i − 1 with entry draw mod i. If the
    // first draw leaves 4 when divided by 9, entries 8 and 4 change places. The last round, i = 1,
    // swaps entry 0 with itself but still uses up a draw.
    for (int i = 9, d = 0; i >= 1; --i, ++d) std::swap(want[i - 1], want[r[d] % static_cast<std::uint32_t>(i)]);
    // The same seed again puts the source back to the start, so randomize() sees the values drawn
    // above.
    zel::random::seedArc4(77);
    int got[9] = {100, 101, 102, 103, 104, 105, 106, 107, 108};
    Jigsaw_Puzzle::randomize(got, 9);
    EXPECT_TRUE(std::equal(got, got + 9, want));
    // The value that follows the shuffle must equal the tenth of the sequence, which holds only if
    // the shuffle drew exactly nine.
    const std::uint32_t after = zel::random::arc4();
    zel::random::seedArc4(77);
    for (int i = 0; i < 9; ++i) zel::random::arc4();
    EXPECT_EQ(after, zel::random::arc4()) << "one draw per entry";

    // Every order of four is as likely as any other.
    std::map<std::array<int, 4>, int> seen;
    // Four entries have 24 orders, so 24000 shuffles should give each about 1000. The standard
    // deviation is about 31, so a tolerance of 150 is nearly five of them, yet a lopsided shuffle
    // would still miss it.
    for (int t = 0; t < 24000; ++t) {
        std::array<int, 4> v{0, 1, 2, 3};
        Jigsaw_Puzzle::randomize(v.data(), 4);
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 24u);
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, 1000, 150);
}

// ---- Dragging and the snap --------------------------------------------------------------------

TEST_F(JigsawPuzzleTest, HeldThumbnailFollowsOneHundredAboveTheFinger) {
    boot();
    Jigsaw_Puzzle* p = openPuzzle(2, 3);
    settle(p);
    zel::Sprite* t = p->trayPieces[1];
    // Pressing alone starts the drag and raises the thumbnail's z order; its position changes only
    // when the finger moves.
    s().press(kSlots[1].x, kSlots[1].y);
    EXPECT_TRUE(p->isDragging);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    EXPECT_EQ(t->getLocalZOrder(), 20);
    EXPECT_FLOAT_EQ(t->getScaleX(), 1);
    // The slot is remembered at the press. It is where a missed thumbnail returns to and where the
    // tray closes up after a snap.
    EXPECT_EQ(p->vacatedSlot, 1);
    for (Vec2 finger : {Vec2(450, 300), Vec2(300, 420), Vec2(20, 900)}) {
        s().move(finger.x, finger.y);
        // A finger at (450, 300) holds the thumbnail at (450, 400). The offset is the same
        // wherever the finger goes, even near the edge of the screen.
        EXPECT_EQ(t->getPosition(), finger + Vec2(0, 100));
    }
    // Far from its place: it flies back to where it was picked up.
    s().release(20, 900);
    // The drag ends with the release and not with the flight back, so the state and z order are
    // already reset while the thumbnail is still moving.
    EXPECT_FALSE(p->isDragging);
    EXPECT_EQ(t->getLocalZOrder(), 10);
    EXPECT_EQ(p->placedCount, 0);
    s().advance(0.2);
    EXPECT_EQ(t->getPosition(), kSlots[1]);
    EXPECT_EQ(t->getNumberOfRunningActions(), 0);
}

// The limit is inclusive and applies to each axis by itself, not to the distance: (90, -90) snaps
// although it is about 127 away, while (91, 0) doesn't. A drop is good only when both axes pass,
// hence the miss at (90, 91).
TEST_F(JigsawPuzzleTest, SnapsWithinNinetyOfItsPlaceOnEachAxis) {
    struct Case {
        Vec2 offset;
        bool snaps;
    };
    const Case cases[] = {{{90, 0}, true},   {{91, 0}, false},  {{-90, 0}, true},  {{-91, 0}, false}, {{0, 90}, true},
                          {{0, -91}, false}, {{90, -90}, true}, {{90, 91}, false}, {{0, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y);
        boot();
        Jigsaw_Puzzle* p = openPuzzle(1, 4);
        settle(p);
        // Emptied so that the sound counts below cover this one drop and nothing from the boot or
        // the tray's entrance.
        s().log().clear();
        dragTo(p, 0, c.offset);
        EXPECT_EQ(p->placedCount, c.snaps ? 1 : 0);
        EXPECT_EQ(p->placed[0], c.snaps ? 1 : 0);
        EXPECT_EQ(sounds("button_arrows.mp3"), c.snaps ? 1u : 0u);
        EXPECT_EQ(sounds("Sparkle 2.mp3"), c.snaps ? 1u : 0u);
    }
}

// The snap range must stay smaller than the gap between places. On the hard board of level 1,
// places 4 and 7 at (194, 595) and (152, 462) are 42 apart in x but 133 in y, so the limit of 90
// on each axis still tells them apart.
TEST_F(JigsawPuzzleTest, AThumbnailNeverSnapsOntoAnotherPiecesPlace) {
    for (int category : {1, 2, 3}) {
        boot();
        Jigsaw_Puzzle* p = openPuzzle(category, 9);
        settle(p);
        for (int n = 0; n < p->pieceCount(); ++n) {
            // Its own place is left out, since a drop there would rightly snap.
            if (n == p->trayPieces[0]->getTag() - 100) continue;
            dragTo(p, 0, {0, 0}, p->targetPieces[n]);
            EXPECT_EQ(p->placedCount, 0) << category << ": dropped on place " << n + 1;
            // The rejected thumbnail flies back to its slot; the next drag picks it up from rest.
            settle(p);
        }
        for (int n = 0; n < p->pieceCount(); ++n) EXPECT_EQ(p->targetPieces[n]->getOpacity(), 0);
    }
}

TEST_F(JigsawPuzzleTest, ASnapShowsThePieceWithASparkle) {
    boot();
    Jigsaw_Puzzle* p = openPuzzle(3, 7);
    settle(p);
    zel::Sprite* thumb = p->trayPieces[2];
    zel::Sprite* piece = homeOf(p, 2);
    dragTo(p, 2);
    // The thumbnail itself doesn't move into the picture. It is parked at once, and the
    // transparent target piece is made visible instead.
    EXPECT_EQ(thumb->getPosition(), game::kParkingPosition);
    EXPECT_EQ(p->placeParticle->getPosition(), piece->getPosition());
    EXPECT_TRUE(p->placeParticle->isActive());
    // The checks fall 0.1, 0.3 and 0.5 s after the drag: opaque first, then at the top of the
    // swell at 1.1, then back at normal size.
    s().advance(0.1);
    EXPECT_EQ(piece->getOpacity(), 255);
    s().advance(0.2);
    EXPECT_NEAR(piece->getScaleX(), 1.1, 1e-3);
    s().advance(0.2);
    EXPECT_NEAR(piece->getScaleX(), 1.0, 1e-3);
}

TEST_F(JigsawPuzzleTest, MissesScoldAtMostOncePerSecond) {
    boot();
    Jigsaw_Puzzle* p = openPuzzle(1, 1);
    settle(p);
    const char* const wrong[] = {"No.mp3", "ohono.mp3", "wrong_ans123.mp3", "girl-oops-try-again.mp3"};
    // Adds up all four sounds, because the one-second limit holds across them and not for each
    // file by itself.
    auto scolds = [&] {
        std::size_t n = 0;
        for (const char* f : wrong) n += sounds(f);
        return n;
    };
    // Back-to-back misses, each within the second after the one before: never two sounds in a second.
    std::vector<double> heard;
    for (int i = 0; i < 40; ++i) {
        const std::size_t before = scolds();
        // 200 above its place is well past the snap limit of 90, so every round is a miss and the
        // same thumbnail can be used again.
        dragTo(p, 1, {0, 200});
        if (scolds() > before) heard.push_back(s_time());
        settle(p);
    }
    // Without this check a board that never scolds would pass, since the loop below would have
    // nothing to compare.
    EXPECT_FALSE(heard.empty());
    // The small allowance covers rounding in the added-up frame times.
    for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_GE(heard[i] - heard[i - 1], 1.0 - 1e-6);
}

TEST_F(JigsawPuzzleTest, ASecondFingerNeitherMovesNorDropsTheHeldThumbnail) {
    boot();
    Jigsaw_Puzzle* p = openPuzzle(1, 2);
    settle(p);
    auto* director = zel::Director::getInstance();
    // The director's touch handlers take view coordinates, while the points in this test are
    // design coordinates.
    auto view = [&](Vec2 d) { return director->getOpenGLView()->designToView(d); };
    // Begin, move and end share one signature, so the phase is passed as a member pointer. The
    // frame after each call lets the board react before the next finger acts.
    auto touch = [&](void (zel::Director::*phase)(int, float, float), int id, Vec2 at) {
        const Vec2 v = view(at);
        (director->*phase)(id, v.x, v.y);
        s().frames(1);
    };
    touch(&zel::Director::handleTouchBegin, 41, {600, 600});   // a finger on the board first
    touch(&zel::Director::handleTouchBegin, 42, kSlots[0]);    // then one on a thumbnail
    ASSERT_TRUE(p->isDragging);
    EXPECT_EQ(p->dragTray, 0);
    touch(&zel::Director::handleTouchBegin, 43, kSlots[1]);    // a third one on another thumbnail
    // The first thumbnail gripped stays the held one; a further finger on its neighbour doesn't
    // take over.
    EXPECT_EQ(p->dragTray, 0);
    touch(&zel::Director::handleTouchMove, 41, {500, 500});
    // The drag belongs to finger 42, so the move of finger 41 changes nothing and the thumbnail is
    // still exactly at its slot.
    EXPECT_EQ(p->trayPieces[0]->getPosition(), kSlots[0]);
    touch(&zel::Director::handleTouchMove, 42, {400, 300});
    EXPECT_EQ(p->trayPieces[0]->getPosition(), Vec2(400, 400));
    touch(&zel::Director::handleTouchEnd, 41, {500, 500});
    EXPECT_TRUE(p->isDragging);
    // This finger lifts over a thumbnail it never gripped; only the end of finger 42 may drop the
    // held one.
    touch(&zel::Director::handleTouchEnd, 43, kSlots[1]);
    EXPECT_TRUE(p->isDragging);
    const Vec2 home = centreOf(homeOf(p, 0));
    // The finger stops 100 below the place, so the thumbnail's centre lies right on it and the
    // release must snap.
    touch(&zel::Director::handleTouchMove, 42, home - Vec2(0, 100));
    touch(&zel::Director::handleTouchEnd, 42, home - Vec2(0, 100));
    EXPECT_FALSE(p->isDragging);
    EXPECT_EQ(p->placedCount, 1);
}

// ---- Closing up the tray ----------------------------------------------------------------------

TEST_F(JigsawPuzzleTest, PlacingFromTheRightEndShiftsTheOthersAndBringsInTheFifth) {
    boot();
    Jigsaw_Puzzle* p = openPuzzle(3, 1);
    settle(p);
    dragTo(p, 0);
    const double snapped = s_time();
    EXPECT_EQ(p->vacatedSlot, 0);
    // Thumbnail i leaves after 0.1·i s and lands 0.25 s later, one slot to the right.
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(p->trayPieces[k]->getNumberOfRunningActions(), 1) << k;
    // Only the fifth thumbnail enters for the one that left; the others don't stir until another
    // slot is freed.
    for (int k = 5; k < 9; ++k) EXPECT_EQ(p->trayPieces[k]->getNumberOfRunningActions(), 0) << k;
    // It stays hidden through its delay and shows only once its own turn comes.
    EXPECT_FALSE(p->trayPieces[4]->isVisible());
    // Thumbnail 4 waits 0.1 × 4 = 0.4 s and flies for 0.25 s, so it has landed after 0.65 s. The
    // time already passed since the snap is taken off.
    s().advance(0.4 + 0.25 - (s_time() - snapped));
    EXPECT_TRUE(p->trayPieces[4]->isVisible());
    settle(p);
    EXPECT_EQ(p->trayPieces[1]->getPosition(), kSlots[0]);
    EXPECT_EQ(p->trayPieces[2]->getPosition(), kSlots[1]);
    EXPECT_EQ(p->trayPieces[3]->getPosition(), kSlots[2]);
    EXPECT_EQ(p->trayPieces[4]->getPosition(), kSlots[3]);
    for (int k = 5; k < 9; ++k) {
        EXPECT_FALSE(p->trayPieces[k]->isVisible());
        EXPECT_EQ(p->trayPieces[k]->getPosition(), kWaiting);
    }
}

TEST_F(JigsawPuzzleTest, PlacingFromTheLeftEndBringsTheNextStraightIntoItsSlot) {
    boot();
    Jigsaw_Puzzle* p = openPuzzle(3, 1);
    settle(p);
    dragTo(p, 3);
    EXPECT_EQ(p->vacatedSlot, 3);
    // Slot 3 is the left end, so nothing stands to the left of the gap that could move right. The
    // three others stay put and the next one flies directly into the slot.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p->trayPieces[k]->getNumberOfRunningActions(), 0) << k;
    EXPECT_EQ(p->trayPieces[4]->getNumberOfRunningActions(), 1);
    for (int k = 5; k < 9; ++k) EXPECT_EQ(p->trayPieces[k]->getNumberOfRunningActions(), 0) << k;
    settle(p);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p->trayPieces[k]->getPosition(), kSlots[k]);
    EXPECT_EQ(p->trayPieces[4]->getPosition(), kSlots[3]);
    EXPECT_FALSE(p->trayPieces[5]->isVisible());
}

TEST_F(JigsawPuzzleTest, TrayStaysClosedUpWhateverOrderTheChildPlacesIn) {
    // Always the leftmost resting one, always the second from the right, and the middle.
    int (*const picks[])(int) = {[](int n) { return n - 1; }, [](int n) { return std::min(1, n - 1); },
                                 [](int n) { return n / 2; }};
    // Each rule gets the number of resting thumbnails and must return an index below it. With one
    // left, n - 1, min(1, 0) and 1 / 2 all give 0, so the rules also work for the last piece.
    for (auto pick : picks) {
        boot();
        Jigsaw_Puzzle* p = openPuzzle(3, 11);
        settle(p);
        for (int step = 0; step < 9; ++step) {
            std::vector<int> resting;
            for (int k = 0; k < 9; ++k)
                if (ready(p, k)) resting.push_back(k);
            ASSERT_FALSE(resting.empty());
            dragTo(p, resting[static_cast<std::size_t>(pick(static_cast<int>(resting.size())))]);
            ASSERT_EQ(p->placedCount, step + 1);
            // The shift has to finish first: both the position check and the next round's choice
            // accept only thumbnails at rest.
            settle(p);
            expectTrayClosedUp(p);
        }
    }
}

// ---- Level finished ---------------------------------------------------------------------------

TEST_F(JigsawPuzzleTest, AWholeEasyPuzzleFromTheLevelMenuToTheNextLevel) {
    boot();
    store().setIntegerForKey("UnlockedJigsawEasy", 3);  // levels 1 and 2 were done in an earlier run
    // The next boot reads the store anew, so the value has to be on disk before it.
    store().flush();
    boot();
    // Title → mini-game menu → jigsaw → easy → level 3.
    walkToTheMinigames();
    tap(points::minigameNext);
    s().advance(0.7);
    tap(points::minigamePicture);
    s().advance(3.0);
    s().tap(384, 842);
    s().advance(2.5);
    ASSERT_EQ(s().sceneClass(), "Jigsaw_SubLevel");
    s().tap(390, 850);
    s().advance(2.5);
    ASSERT_EQ(s().sceneClass(), "Jigsaw_Puzzle");
    Jigsaw_Puzzle* p = puzzle();
    setting_panel* panel = p->panel;
    EXPECT_EQ(JigsawLevel, 3);

    solve(p, [](int n) { return n - 1; });
    const double last = s_time();
    EXPECT_EQ(JigsawLevel, 3);
    // Stops one frame short of 2 s after the last snap. The single frame that follows must start
    // the reveal, which pins the delay to the frame.
    s().advance(2.0 - (s_time() - last) - 1.0 / 60);
    EXPECT_EQ(p->picture->getLocalZOrder(), 0);
    s().frames(1);
    // Reveal: the radial fill takes 1 s, the pieces fade to 50 in 0.5 s.
    EXPECT_EQ(p->picture->getLocalZOrder(), 1);
    // The level goes up when the reveal starts, not when the last piece snaps, so it was still 3
    // just before.
    EXPECT_EQ(JigsawLevel, 4);
    EXPECT_EQ(Temp, 4);
    EXPECT_EQ(CheckCurrentLevel[1], 4);
    EXPECT_EQ(store().getIntegerForKey("UnlockedJigsawEasy"), 4);
    EXPECT_EQ(UnlockedJigsawEasy, 4);
    // Written and flushed at once.
    const auto& records = s().log().records();
    // Only records later than the last snap count, because the same key may have been written
    // earlier in the log.
    auto written = std::find_if(records.begin(), records.end(),
                                [&](const zel::LogRecord& r) { return r.t > last && r.ev == "store" && r.str("key") == "UnlockedJigsawEasy"; });
    ASSERT_NE(written, records.end());
    EXPECT_EQ(written->integer("value"), 4);
    ASSERT_NE(written + 1, records.end());
    EXPECT_TRUE((written + 1)->flag("flush"));
    const double done = s_time();
    s().advance(0.5);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(p->targetPieces[n]->getOpacity(), 50);
    s().advance(0.5);
    EXPECT_FLOAT_EQ(p->picture->getPercentage(), 100);

    // Rockets 1 and 3 burst 2 s after each of the first two calls (0.2 s and 2.2 s); rocket 2 never.
    s().advance(2.2 + 0.05 - (s_time() - done));
    EXPECT_EQ(sounds("Rocket.mp3"), 1u);
    EXPECT_NE(p->fireworks[0]->displayedFile(), "Fire_Color_1.png");
    EXPECT_EQ(p->fireworks[1]->getNumberOfRunningActions(), 0);
    // One more second is enough for the volley's other rocket, whose gap after the first is
    // random.
    s().advance(1.0);
    EXPECT_EQ(sounds("Rocket.mp3"), 2u);

    // The won popup at 5 s: effects stopped, then the popup slides in after its 0.5 s wait.
    s().advance(5.0 - (s_time() - done) - 1.0 / 60);
    EXPECT_TRUE(s().log().find("sound_stop_all").empty());
    s().frames(1);
    EXPECT_EQ(s().log().find("sound_stop_all").size(), 1u);
    // The repeating call has to be stopped here, otherwise new rockets would start under the
    // popup.
    EXPECT_FALSE(p->isScheduled("FireParticle"));
    s().advance(1.0);
    EXPECT_TRUE(popupShown(panel));
    EXPECT_EQ(panel->nextBtn->getPosition(), Vec2(60, -50));

    s().advance(1.0);
    const Vec2 next = centreOf(panel->nextBtn);
    s().tap(next.x, next.y);
    auto asked = s().log().find("replace", "class", "Jigsaw_Puzzle");
    // The first of the two replacements came from the level menu, the second from the tap on the
    // next button.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1]->str("transition"), "slide");
    EXPECT_DOUBLE_EQ(asked[1]->number("duration"), 1.0);
    // A little longer than the one-second slide, so the new board is the running scene when
    // puzzle() reads it.
    s().advance(1.1);
    ASSERT_EQ(s().sceneClass(), "Jigsaw_Puzzle");
    EXPECT_EQ(*puzzle()->levelLabel->displayedText(), "Level.4");
    EXPECT_NE(s().findNode("easy_use_4_1.png"), nullptr);
}

TEST_F(JigsawPuzzleTest, ThePuzzleIsDoneOnlyWhenEveryPieceIsPlacedAndThenOnce) {
    boot();
    Jigsaw_Puzzle* p = openPuzzle(2, 5);
    setting_panel* panel = p->panel;
    solve(p, nullptr, 1);
    ASSERT_EQ(p->placedCount, 5);
    // Read after five snaps, so any change found below could only come from a completion reported
    // too early.
    const int unlocked = UnlockedJigsawNormal;
    const std::size_t writes = s().log().find("store").size();
    const std::size_t normalWrites = s().log().find("store", "key", "UnlockedJigsawNormal").size();

    // Five times the completion delay, twice the popup's: one piece missing is no finished picture.
    s().advance(10.0);
    EXPECT_EQ(JigsawLevel, 5);
    EXPECT_EQ(Temp, 0);
    EXPECT_EQ(p->picture->getLocalZOrder(), 0);
    EXPECT_FLOAT_EQ(p->picture->getPercentage(), 0);
    EXPECT_EQ(s().log().find("store").size(), writes) << "no progress stored";
    EXPECT_EQ(store().getIntegerForKey("UnlockedJigsawNormal"), unlocked);
    EXPECT_EQ(UnlockedJigsawNormal, unlocked);
    EXPECT_EQ(sounds("Rocket.mp3"), 0u);
    EXPECT_FALSE(popupShown(panel));

    // Continues on the same board: five pieces are already counted, so this call places just the
    // missing one.
    solve(p);
    ASSERT_EQ(p->placedCount, 6);
    // Covers the 2 s until completion and the 5 s until the popup, and leaves time for a second
    // report to show. A repeat would take the level to 7.
    s().advance(12.0);
    EXPECT_EQ(JigsawLevel, 6) << "reported once";
    EXPECT_EQ(UnlockedJigsawNormal, 6);
    EXPECT_EQ(store().getIntegerForKey("UnlockedJigsawNormal"), 6);
    EXPECT_EQ(s().log().find("store", "key", "UnlockedJigsawNormal").size(), normalWrites + 1);
    EXPECT_EQ(s().log().find("sound_stop_all").size(), 1u) << "one won popup";
    EXPECT_TRUE(popupShown(panel));
}

TEST_F(JigsawPuzzleTest, NoRocketSoundsOnceTheWonPopupIsUp) {
    // The gap between a volley's two rockets is drawn, so a few seeds put the second volley's
    // last rocket on either side of the popup.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        // Has to be set before the boot that uses it.
        options_.seed = seed;
        boot();
        Jigsaw_Puzzle* p = openPuzzle(1, 3);
        solve(p);
        s().advance(2.0 + 5.0 + 0.1);  // check_done, then the won popup's call
        const auto stops = s().log().find("sound_stop_all");
        ASSERT_EQ(stops.size(), 1u);
        // Gives a rocket that was already launched plenty of time to sound, had it not been
        // cancelled.
        s().advance(6.0);
        ASSERT_TRUE(popupShown(p->panel));
        const auto rockets = s().log().find("sound", "file", "Rocket.mp3");
        // The first volley gives two, and the second volley's first bursts about 4.2 s after
        // completion, before the popup at 5 s. This also keeps the loop below from passing on an
        // empty list.
        EXPECT_GE(rockets.size(), 3u) << "the volleys before the popup";
        for (const auto* r : rockets) EXPECT_LT(r->t, stops.front()->t) << "a rocket under the popup";
        EXPECT_EQ(p->getNumberOfRunningActions(), 0) << "no volley left on its way";
    }
}

TEST_F(JigsawPuzzleTest, StoredUnlockCountNeverGoesDownAcrossRuns) {
    struct Case {
        int stored, after;
    };
    // Finishing level 5 reaches 6. A stored 10 is higher and stays, while 4 and 5 both rise to 6.
    for (const Case c : {Case{10, 10}, Case{4, 6}, Case{5, 6}}) {
        SCOPED_TRACE(c.stored);
        boot();
        store().setIntegerForKey("UnlockedJigsawEasy", c.stored);
        store().flush();
        boot();  // a new run: nothing reached yet in this one
        EXPECT_EQ(UnlockedJigsawEasy, c.stored);
        Jigsaw_Puzzle* p = openPuzzle(1, 5);
        solve(p);
        // Completion comes 2 s after the last snap; the extra 0.1 s carries the test past it.
        s().advance(2.1);
        EXPECT_EQ(UnlockedJigsawEasy, c.after);
        // Another run on the same store shows that the value was saved and not just held in the
        // global.
        boot();
        EXPECT_EQ(store().getIntegerForKey("UnlockedJigsawEasy"), c.after);
        EXPECT_EQ(UnlockedJigsawEasy, c.after);
    }
}

TEST_F(JigsawPuzzleTest, HighestLevelOfTheRunIsKeptWhenAnEarlierOneIsReplayed) {
    boot();
    solve(openPuzzle(2, 8));
    s().advance(2.1);
    EXPECT_EQ(UnlockedJigsawNormal, 9);
    // No boot in between, so the run still remembers 9. Finishing level 2 reaches only 3, which
    // must not replace it.
    solve(openPuzzle(2, 2));
    s().advance(2.1);
    EXPECT_EQ(CheckCurrentLevel[2], 9);
    EXPECT_EQ(store().getIntegerForKey("UnlockedJigsawNormal"), 9);
    // The marks are kept for each category separately, and the two that weren't played stay
    // untouched.
    EXPECT_EQ(CheckCurrentLevel[1], 0);
    EXPECT_EQ(CheckCurrentLevel[3], 0);
}

TEST_F(JigsawPuzzleTest, LastLevelUnlocksACategoryAtMostThreeTimesPerRunAndOpensThePanel) {
    boot();
    // Whichever category is finished, each finish counts, until three have in this run.
    const int finished[] = {3, 3, 1, 2};
    // Starts from 1 and rises with each of the first three finishes, to 2, 3 and 4. Hard counts
    // twice because repeats of a category aren't told apart. The fourth finish leaves 4.
    const int expected[] = {2, 3, 4, 4};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Jigsaw_Puzzle* p = openPuzzle(finished[i], 22);
        setting_panel* panel = p->panel;
        const std::size_t storedBefore = s().log().find("store", "key", "UnlockedJigsawCategory").size();
        solve(p);
        s().advance(2.1);
        // Level 22 is the last, yet the level still counts on to 23; it is the unlock that differs
        // from an ordinary finish.
        EXPECT_EQ(JigsawLevel, 23);
        EXPECT_EQ(UnlockedJigsawCategory, expected[i]);
        EXPECT_EQ(store().getIntegerForKey("UnlockedJigsawCategory"), expected[i]);
        // The fourth finish must not write at all, not even the same value again.
        EXPECT_EQ(s().log().find("store", "key", "UnlockedJigsawCategory").size(), storedBefore + (i < 3 ? 1u : 0u));
        // The panel opens at once and the menu button pulses; no popup follows.
        EXPECT_TRUE(panel->isOpen);
        EXPECT_GT(panel->menuBtn->getNumberOfRunningActions(), 0);
        s().advance(7.0);
        EXPECT_FALSE(popupShown(panel));
        EXPECT_TRUE(s().log().find("sound_stop_all").empty());
    }
    // The limit applies to the sum over the categories and not to any single one.
    EXPECT_EQ(CheckJigsawCatagory[1] + CheckJigsawCatagory[2] + CheckJigsawCatagory[3], 3);
    // The category's own counter is not written by the last level.
    EXPECT_EQ(store().getIntegerForKey("UnlockedJigsawHard"), 1);

    // A new run may unlock again.
    boot();
    // The unlocked count comes back from the store while the limit of three starts afresh, so the
    // next finish counts again.
    EXPECT_EQ(UnlockedJigsawCategory, 4);
    solve(openPuzzle(1, 22));
    s().advance(2.1);
    EXPECT_EQ(UnlockedJigsawCategory, 5);
}

TEST_F(JigsawPuzzleTest, LeavingThroughThePanelReturnsToTheLevelMenu) {
    boot();
    Jigsaw_Puzzle* p = openPuzzle(1, 6);
    s().advance(2.0);
    s().backKey();  // the panel owns it: the exit popup opens
    s().advance(0.5);
    EXPECT_TRUE(isExitPopupVisible);
    const Vec2 yes = centreOf(p->panel->exitYes);
    s().tap(yes.x, yes.y);
    // Confirming doesn't lead straight to the level menu; an in-between scene is shown first and
    // goes on by itself after a while.
    s().frames(1);
    EXPECT_EQ(s().sceneClass(), "loading_add");
    s().advance(5.0);
    s().advance(1.1);
    EXPECT_EQ(s().sceneClass(), "Jigsaw_SubLevel");
    EXPECT_EQ(JigsawLevel, 0);
    EXPECT_EQ(Jigsaw_setting, nullptr) << "no pointer to the panel that went with its board";
}
