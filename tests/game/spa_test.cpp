// Story level 3, the spa, played through touches and time: tools are found in the tree, picked
// from their page, dragged over the face and let go.
#include "harness.h"

#include "activities/spa/SpaView.h"
#include "engine/director.h"
#include "menus/setting_panel.h"

#include <string>
#include <vector>

using testing_support::GameTest;
using zel::Vec2;

namespace {

// Brush stamps sit this far above the finger (raw): the soap's underside, the mask brush's tip.
constexpr float kSoapStamp = 16;
constexpr float kMaskStamp = 136;

// Middle of the node's box as the session sees it on the screen, in the coordinates that tap and
// press take. A node's own position would be relative to its parent.
Vec2 centreOf(const zel::Node* n) {
    const zel::Rect r = game::Session::screenBox(n);
    return {r.getMidX(), r.getMidY()};
}

} // namespace

// Fixture for the spa. The helpers work through `spa`, which is null until open() has succeeded,
// so a test has to assert open() before it uses any of them.
class SpaTest : public GameTest {
protected:
    using Phase = zel::EventDispatcher::TouchPhase;

    // Can be called again within a test: it then points `spa` at a newly opened level, with its
    // steps and tools back at the start. On failure it returns null and lets no time pass.
    SpaView* open() {
        spa = openStoryLevel<SpaView>(3);
        if (spa) s().advance(1.1);  // touches are off for the first second
        return spa;
    }

    // Where a child touches to take `tool`: its panel sprite (the mask's bowl), on the side away
    // from a neighbour it overlaps.
    Vec2 toolPoint(int tool) {
        const zel::Node* n = tool == SpaView::kFaceMask ? spa->Mask_Bowl : spa->Panel_Tool[tool];
        const zel::Rect r = game::Session::screenBox(n);
        if (tool == SpaView::kEyeMaskR || tool == SpaView::kSlice8) return {r.getMaxX() - 8, r.getMidY()};
        return {r.getMidX(), r.getMidY()};
    }
    void press(Vec2 p) { s().press(p.x, p.y); }
    void move(Vec2 p) { s().move(p.x, p.y); }
    void release(Vec2 p) { s().release(p.x, p.y); }
    // Leaves the finger down, whether or not the tool could be taken, so a pick needs a letGo
    // before the next pick.
    void pick(int tool) { press(toolPoint(tool)); }
    // Let go, and wait out the pause after a release and the panel sprite's fade back.
    void letGo(Vec2 at = {700, 300}) {
        release(at);
        // These 0.4 s count towards timers that started while the tool was being placed; tests
        // that measure from a placement have to subtract them.
        s().advance(0.4);
    }
    // The wait covers the time after a page turn in which input is off. A tap during it would be
    // lost and the page count would fall behind.
    void nextPage() {
        tap(centreOf(spa->Next_Arrow));
        s().advance(1.0);
    }
    // Goes forward only, and `page` may be 4 at most: the arrow turns no further than that, so a
    // larger number would keep the loop running for ever.
    void toPage(int page) {
        while (spa->Page_No < page) nextPage();
    }
    // Sweeps the finger in rows over the face so that stamps `stampOffset` above it cross every
    // hidden dot, rows from y 360 up to `topRow` (plus the offset).
    void brushFace(float stampOffset, float topRow = 740) {
        // The rows run alternately right and left, so each begins at the x where the last one
        // ended and the whole sweep is one continuous stroke. The tool must already be in the
        // hand.
        bool leftToRight = true;
        // Rows are 40 apart: the default 740 gives ten of them, from 360 to 720, while 660 stops
        // at 640 after eight and 480 gives four.
        for (float y = 360; y <= topRow; y += 40) {
            for (int k = 0; k <= 20; ++k) {
                // Twenty-one points, 16 apart, span x 260 to 580. The spacing matters, since a
                // stroke of very small moves leaves no stamps.
                const float x = leftToRight ? 260.0f + 16.0f * static_cast<float>(k) : 580.0f - 16.0f * static_cast<float>(k);
                // The finger goes lower than the row by the stamp's offset: for the soap's 16 it
                // is at y 344 when the stamp falls on 360.
                move({x, y - stampOffset});
            }
            leftToRight = !leftToRight;
        }
    }
    void applySoap() {
        pick(SpaView::kSoap);
        brushFace(kSoapStamp);
        letGo();
    }
    // The shower held with its spray on the face (the probe at the cover's centre) for `frames`
    // frames of contact, the move's frame included.
    void holdShower(int tool, int frames) {
        pick(tool);
        // The probes of the two showers sit at different offsets from the finger, (50, 30) apart,
        // so each needs its own finger point to put the probe on the same spot.
        const Vec2 finger = tool == SpaView::kShower0 ? Vec2{533, 520} : Vec2{483, 490};
        move(finger);
        // One frame less, because the move has already run one. The shower is still in the hand
        // afterwards and the caller has to let it go.
        s().frames(frames - 1);
    }
    // A finger of its own, beside the session's.
    void otherFinger(Phase phase, Vec2 at) {
        auto* d = zel::Director::getInstance();
        // The director's touch handlers take view coordinates, while the tests think in design
        // coordinates.
        const Vec2 v = d->getOpenGLView()->designToView(at);
        switch (phase) {
        // The id 99 has to stay different from the one the session presses with, or the two
        // fingers would be taken for one.
        case Phase::Began: d->handleTouchBegin(99, v.x, v.y); break;
        case Phase::Moved: d->handleTouchMove(99, v.x, v.y); break;
        case Phase::Ended: d->handleTouchEnd(99, v.x, v.y); break;
        case Phase::Cancelled: d->handleTouchCancel(99, v.x, v.y); break;
        }
        s().frames(1);
    }
    // A covered dot is marked by opacity 150. Counting the marks gives a check on Covered_Dots
    // that does not depend on that counter.
    int coveredDots() const {
        int n = 0;
        for (const zel::Sprite* dot : spa->Hidden_Dots) n += dot->getOpacity() == 150;
        return n;
    }
    // Looks through the nodes of the whole session for the star effect that marks the end of the
    // level; the count tells whether completion was reported once or more.
    std::size_t fallingStars() const {
        std::size_t n = 0;
        for (const zel::Node* node : session_->allNodes()) n += node->displayedFile() == "fallingstar.plist";
        return n;
    }

    SpaView* spa = nullptr;
};

// ---- Scene and pages ------------------------------------------------------------------------------

TEST_F(SpaTest, OpensFromTheLevelMapWithItsPanelHandAndFirstPage) {
    ASSERT_TRUE(open());
    EXPECT_EQ(SpaSetting, spa->panel);
    EXPECT_EQ(SV_Indication, spa->hand);
    EXPECT_EQ(how_open, 1);
    EXPECT_EQ(spa->Tool_Pages[0]->getPosition(), Vec2(0, 0));
    // Pages still to come wait one screen width, 768, to the right. Pages already passed lie at
    // -768.
    for (int p = 1; p < SpaView::kPages; ++p) EXPECT_EQ(spa->Tool_Pages[p]->getPosition(), Vec2(768, 0));
    // Opacity 150 stands for unavailable, for tools as for arrows: the towels wait for a rinse,
    // and the left arrow has no page before the first.
    EXPECT_EQ(spa->Panel_Tool[SpaView::kTowel0]->getOpacity(), 150);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kTowel1]->getOpacity(), 150);
    EXPECT_EQ(spa->Prev_Arrow->getOpacity(), 150);
    EXPECT_FALSE(spa->Face_Cover->isVisible());
    EXPECT_EQ(spa->Paint_Texture->getImage().width(), 768);
    // Two of the hidden points coincide, so the 70 dots have at most 69 places and one touch there
    // counts twice. The full count of 70 relies on it.
    EXPECT_EQ(spa->Hidden_Points[44], spa->Hidden_Points[45]);
}

TEST_F(SpaTest, ArrowsKeepThePageWithinTheFivePages) {
    ASSERT_TRUE(open());
    // Taken as a baseline, so that the dim arrow can be shown to make no sound as well as to turn
    // no page.
    const std::size_t taps = sounds("tap button.mp3");
    tap(centreOf(spa->Prev_Arrow));  // dim on page 0
    EXPECT_EQ(spa->Page_No, 0);
    EXPECT_EQ(sounds("tap button.mp3"), taps);

    tap(centreOf(spa->Next_Arrow));
    EXPECT_EQ(spa->Page_No, 1);
    s().advance(0.3);  // input off, then the arrow still pulses
    tap(centreOf(spa->Next_Arrow));
    EXPECT_EQ(spa->Page_No, 1);
    s().advance(0.7);
    EXPECT_EQ(spa->Tool_Pages[0]->getPosition(), Vec2(-768, 0));
    EXPECT_EQ(spa->Tool_Pages[1]->getPosition(), Vec2(0, 0));

    // From page 1 only three of these five taps can turn a page; the other two meet the dim arrow
    // on page 4.
    for (int k = 0; k < 5; ++k) nextPage();
    EXPECT_EQ(spa->Page_No, 4);
    EXPECT_EQ(spa->Next_Arrow->getOpacity(), 150);
    tap(centreOf(spa->Prev_Arrow));
    s().advance(1.0);
    EXPECT_EQ(spa->Page_No, 3);
    EXPECT_EQ(spa->Tool_Pages[4]->getPosition(), Vec2(768, 0));
    EXPECT_EQ(spa->Tool_Pages[3]->getPosition(), Vec2(0, 0));
}

// ---- Soap and mask ----------------------------------------------------------------------------------

TEST_F(SpaTest, SoapNeedsAllSeventyDotsAndOnlyCompletesFromAFreshApplication) {
    ASSERT_TRUE(open());
    pick(SpaView::kSoap);
    EXPECT_TRUE(spa->Tool_In_Hand);
    EXPECT_FALSE(spa->Panel_Tool[SpaView::kSoap]->isVisible());
    EXPECT_EQ(spa->Face_Cover->getOpacity(), 255);
    EXPECT_EQ(spa->Face_Cover->displayedFile(), "Char_Mask_Sop2.png");
    EXPECT_EQ(spa->paintStamps(), 1u) << "the face photographed once";
    // The real face is out of sight for the frame of the photograph and comes back with the next
    // one.
    EXPECT_FALSE(spa->Char_Layer->isVisible());
    s().frames(1);
    EXPECT_TRUE(spa->Char_Layer->isVisible());

    // Eight rows, the highest at y 640, so the dots above it stay uncovered and the step must not
    // be set.
    brushFace(kSoapStamp, 660);  // the top of the forehead left out
    EXPECT_LT(spa->Covered_Dots, 70);
    EXPECT_GT(spa->Covered_Dots, 50);
    EXPECT_EQ(spa->Covered_Dots, coveredDots());
    EXPECT_FALSE(spa->Step_Done[0]);
    EXPECT_EQ(spa->Face_Cover->getOpacity(), 255);
    EXPECT_GT(spa->paintStamps(), 100u);

    // A short rinse lowers the cover; the next soap starts again from a fresh photograph.
    letGo();
    holdShower(SpaView::kShower0, 10);
    // The rinse takes 2 off the opacity per frame of contact: ten frames bring 255 down to 235.
    EXPECT_EQ(spa->Face_Cover->getOpacity(), 235);
    letGo();
    pick(SpaView::kSoap);
    EXPECT_EQ(spa->Covered_Dots, 0);
    EXPECT_EQ(spa->Face_Cover->getOpacity(), 255);
    EXPECT_EQ(spa->paintStamps(), 1u);

    brushFace(kSoapStamp);
    EXPECT_EQ(spa->Covered_Dots, 70) << "44 and 45 are covered together";
    EXPECT_TRUE(spa->Step_Done[0]);
    EXPECT_FALSE(spa->Step_Done[3]);
    // The 254 tells finished foam from foam in progress. When the soap is picked again at this
    // value, the count and the cover are kept instead of being started afresh.
    EXPECT_EQ(spa->Face_Cover->getOpacity(), 254);
    EXPECT_EQ(spa->paintStamps(), 0u) << "the whole foam shows";
    // Completing the step takes the soap out of the hand while the finger is still down; the
    // release that follows has nothing to drop.
    EXPECT_FALSE(spa->Tool_In_Hand);
    letGo();
    EXPECT_TRUE(spa->Panel_Tool[SpaView::kSoap]->isVisible());

    // Picked again: no reset, no photograph; the brush only erases the cleared texture.
    pick(SpaView::kSoap);
    EXPECT_EQ(spa->paintStamps(), 0u);
    EXPECT_TRUE(spa->Char_Layer->isVisible());
    // The two points are 40 apart, a stroke long enough to stamp if the brush were still painting
    // foam.
    move({300, 470});
    move({340, 470});
    EXPECT_EQ(spa->Covered_Dots, 70);
    EXPECT_EQ(spa->Face_Cover->getOpacity(), 254);
    letGo();
}

// Stamping and dot scanning are separate: a stamp needs some distance since the last one, while
// the dots are tested on each move, at the soap's own place 50 above the finger and not at the
// stamp 16 above it.
TEST_F(SpaTest, ASlowStrokeDrawsNoStampButStillScansUnderTheSoap) {
    ASSERT_TRUE(open());
    pick(SpaView::kSoap);
    // The soap sits 50 above the finger; dot 31 is at (413, 535).
    move({413, 485});
    const std::size_t afterJump = spa->paintStamps();
    const int coveredAfterJump = spa->Covered_Dots;
    // Six moves of one unit each, too short together to draw a stamp, yet enough for the scan to
    // reach further dots.
    for (int k = 1; k <= 6; ++k) move({413.0f + static_cast<float>(k), 485});
    EXPECT_EQ(spa->paintStamps(), afterJump);
    EXPECT_GT(spa->Covered_Dots, coveredAfterJump);
    EXPECT_EQ(spa->Hidden_Dots[31]->getOpacity(), 150);
    letGo();
}

TEST_F(SpaTest, FaceMaskIsBrushedFromItsBowlAndReturnsToItsBrush) {
    ASSERT_TRUE(open());
    nextPage();
    pick(SpaView::kFaceMask);
    // The brush vanishes from the panel while the bowl stays, since the bowl is what the child
    // touches and it is not carried along.
    EXPECT_EQ(spa->Panel_Tool[SpaView::kFaceMask]->getOpacity(), 0);
    EXPECT_EQ(spa->Mask_Bowl->getOpacity(), 255);
    EXPECT_EQ(spa->Face_Cover->displayedFile(), "Char_Green_Pink2.png");
    brushFace(kMaskStamp);
    EXPECT_TRUE(spa->Step_Done[3]);
    EXPECT_FALSE(spa->Step_Done[0]);
    // Waits with the finger still down: completing the mask sends the brush home by itself,
    // without a release.
    s().advance(0.4);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kFaceMask]->getOpacity(), 255);
    // The brush in the hand ends on its panel sprite, so it can be seen to lie in the bowl again.
    EXPECT_EQ(spa->Hand_Tool[SpaView::kFaceMask]->getPosition(), spa->Panel_Tool[SpaView::kFaceMask]->getPosition());
    letGo();
}

// ---- Rinse and towel ------------------------------------------------------------------------------

TEST_F(SpaTest, ThePageZeroShowerRinsesTheFoamButLeavesTheDirt) {
    ASSERT_TRUE(open());
    // The towel is still dim, so pressing it puts nothing in the hand.
    pick(SpaView::kTowel0);  // not before a rinse
    EXPECT_FALSE(spa->Tool_In_Hand);
    letGo();
    applySoap();

    // Finished foam starts at 254 and loses 2 per frame, so 122 frames leave 254 - 244 = 10. The
    // step is set by then, though the cover is still visible.
    holdShower(SpaView::kShower0, 122);
    EXPECT_TRUE(spa->Step_Done[2]);
    EXPECT_EQ(spa->Face_Cover->getOpacity(), 10);
    EXPECT_TRUE(spa->Face_Cover->isVisible());
    // One more frame finishes the rinse: the cover is hidden, its opacity drops to 0 and the
    // repeating check ends.
    s().frames(1);
    EXPECT_FALSE(spa->Face_Cover->isVisible());
    EXPECT_EQ(spa->Face_Cover->getOpacity(), 0);
    EXPECT_FALSE(spa->isScheduled("Shawer_Check"));
    // This shower washes off foam but not dirt; the dirt goes with the page 1 shower, and the nose
    // keeps its full dirt until then.
    EXPECT_TRUE(spa->Face_Dirt->isVisible());
    EXPECT_EQ(spa->Nose_Dirt->getOpacity(), 255);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kTowel0]->getOpacity(), 255);
    for (const zel::Sprite* drop : spa->Water_Drops) EXPECT_TRUE(drop->isVisible());
    EXPECT_TRUE(spa->Tool_In_Hand) << "the shower stays in the hand";
    letGo();
    // The water runs until the finger lifts, not until the foam is gone.
    EXPECT_FALSE(spa->Shower_Fx->isActive());
}

TEST_F(SpaTest, ThePageOneShowerTakesTheDirtAndTheTowelNeedsAllTenDrops) {
    ASSERT_TRUE(open());
    nextPage();
    pick(SpaView::kFaceMask);
    brushFace(kMaskStamp);
    letGo();
    // The 122 frames that bring the cover from 254 down to 10, plus the one that hides it.
    holdShower(SpaView::kShower1, 123);
    EXPECT_FALSE(spa->Face_Dirt->isVisible());
    // The rinse only dulls the dirt on the nose, from 255 to 150; taking it away is left to the
    // nose strip.
    EXPECT_EQ(spa->Nose_Dirt->getOpacity(), 150);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kTowel1]->getOpacity(), 255);
    // Each shower wakes the towel of its own page and leaves the other one dim.
    EXPECT_EQ(spa->Panel_Tool[SpaView::kTowel0]->getOpacity(), 150);
    letGo();

    pick(SpaView::kTowel1);
    EXPECT_FALSE(spa->Step_Done[1]);
    // The towel's middle is 80 above the finger; each drop is found where its fall has taken it.
    // Drop 0 is left for last: no other drop's place reaches it.
    auto wipe = [&](int i) { move(spa->Water_Drops[i]->getPosition() - Vec2(0, 80)); };
    for (int i = 1; i < SpaView::kDrops; ++i) {
        wipe(i);
        EXPECT_FALSE(spa->Water_Drops[i]->isVisible()) << i;
    }
    // The step is already set with nine drops wiped, but the towel leaves the hand only with the
    // tenth. Step and tool follow different counts.
    EXPECT_TRUE(spa->Step_Done[1]);
    EXPECT_EQ(spa->Drops_Wiped, 9);
    EXPECT_TRUE(spa->Tool_In_Hand);
    wipe(0);
    EXPECT_EQ(spa->Drops_Wiped, 10);
    EXPECT_FALSE(spa->Tool_In_Hand);
    s().advance(0.4);
    // The towel goes back to the panel dim rather than at 255, unlike the other tools.
    EXPECT_EQ(spa->Panel_Tool[SpaView::kTowel1]->getOpacity(), 150) << "unavailable until the next rinse";
    letGo();
}

// ---- Cucumber slices and eye masks ----------------------------------------------------------------

TEST_F(SpaTest, CucumberSlicesTakeTheFreeEyeComeBackOnATapAndLeaveThreeSecondsAfterTheSecond) {
    ASSERT_TRUE(open());
    toPage(2);
    const Vec2 leftEye{323, 574}, rightEye{505, 579};
    // A slice dropped beside the eyes goes back to its plate.
    pick(SpaView::kSlice7);
    // (400, 300) is far below both eyes, so the slice finds no free target and the release sends
    // it home.
    move({400, 300});
    letGo({400, 300});
    EXPECT_EQ(spa->Panel_Tool[SpaView::kSlice7]->getOpacity(), 255);

    // Slice 7 on the right eye, then slice 8 takes the left one, which is free.
    pick(SpaView::kSlice7);
    // The slice is carried 20 above the finger, so the finger stops at (505, 559) to bring it to
    // the eye at (505, 579).
    move(rightEye - Vec2(0, 20));
    EXPECT_TRUE(spa->Step_Done[4]);
    // The slice settles during the move and leaves the hand at once, before the finger lifts.
    EXPECT_FALSE(spa->Tool_In_Hand);
    EXPECT_EQ(spa->Hand_Tool[SpaView::kSlice7]->getPosition(), rightEye);
    letGo(rightEye);
    EXPECT_EQ(spa->Hand_Tool[SpaView::kSlice7]->getPosition(), rightEye) << "a placed slice stays";

    // Tapped on the eye, it comes back and frees that eye; the step stays.
    tap(rightEye);
    EXPECT_EQ(spa->Slices_Placed, 0);
    // Index 1 is the right eye. Its target has to hold the eye's place again once the slice is
    // gone, or no later slice could settle there.
    EXPECT_EQ(spa->Cucumber_Target[1], rightEye);
    s().advance(0.4);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kSlice7]->getOpacity(), 255);
    EXPECT_TRUE(spa->Step_Done[4]);

    pick(SpaView::kSlice8);
    move(leftEye - Vec2(0, 20));
    EXPECT_TRUE(spa->Step_Done[5]);
    EXPECT_EQ(spa->Hand_Tool[SpaView::kSlice8]->getPosition(), leftEye);
    letGo(leftEye);
    pick(SpaView::kSlice7);
    move(leftEye - Vec2(0, 20));  // taken: the slice does not settle there
    EXPECT_TRUE(spa->Tool_In_Hand);
    move(rightEye - Vec2(0, 20));
    EXPECT_EQ(spa->Hand_Tool[SpaView::kSlice7]->getPosition(), rightEye);
    EXPECT_EQ(spa->Slices_Placed, 2);
    // Taken before the release, because the three seconds run from the moment the second slice
    // settles.
    const double second = s().time();
    letGo(rightEye);

    // Brings the clock to 2.9 s after that moment however long the release took; the next 0.2 s
    // pass the 3 s mark.
    s().advance(second + 2.9 - s().time());
    EXPECT_EQ(spa->Slices_Placed, 2);
    s().advance(0.2);
    EXPECT_EQ(spa->Slices_Placed, 0);
    // Both targets are restored when the pair leaves, so the eyes can be covered again.
    EXPECT_EQ(spa->Cucumber_Target[0], leftEye);
    EXPECT_EQ(spa->Cucumber_Target[1], rightEye);
    s().advance(0.4);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kSlice7]->getOpacity(), 255);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kSlice8]->getOpacity(), 255);
}

TEST_F(SpaTest, EyeMasksLeaveTwoSecondsAfterTheLeftOneOrThreeAfterTheRightOne) {
    struct Case {
        int first, second;
        double delay;
    };
    // The mask placed second decides the wait, so both orders are played.
    for (const Case c : {Case{SpaView::kEyeMaskR, SpaView::kEyeMaskL, 2.0}, Case{SpaView::kEyeMaskL, SpaView::kEyeMaskR, 3.0}}) {
        SCOPED_TRACE(c.second == SpaView::kEyeMaskL ? "left second" : "right second");
        // Opens the level anew for each order, since the first round has already cleared the dark
        // circles and set both steps.
        ASSERT_TRUE(open());
        toPage(3);
        for (int tool : {c.first, c.second}) {
            pick(tool);
            const Vec2 spot = tool == SpaView::kEyeMaskL ? Vec2{323, 534} : Vec2{506, 534};
            // The eye mask hangs 50 above the finger, so the finger goes to y 484 for a spot at
            // 534.
            move(spot - Vec2(0, 50));
            EXPECT_EQ(spa->Hand_Tool[tool]->getPosition(), spot);
            letGo(spot);
        }
        EXPECT_TRUE(spa->Step_Done[8]);
        EXPECT_TRUE(spa->Step_Done[9]);
        EXPECT_EQ(spa->Masks_Placed, 2);
        // The release has used 0.4 s of the wait, and 0.1 s is kept in hand: for a delay of 2 s
        // this advances 1.5 s, to about 1.9 s after the second mask. The next 0.2 s lead past the
        // end.
        s().advance(c.delay - 0.4 - 0.1);
        EXPECT_EQ(spa->Masks_Placed, 2);
        EXPECT_EQ(spa->Dark_Circle_L->getOpacity(), 255);
        s().advance(0.2);
        EXPECT_EQ(spa->Masks_Placed, 0);
        // The dark circles go when the finished pair leaves, not when the masks are put on.
        EXPECT_EQ(spa->Dark_Circle_L->getOpacity(), 0);
        EXPECT_EQ(spa->Dark_Circle_R->getOpacity(), 0);
    }
}

TEST_F(SpaTest, APageChangeReturnsMasksAndSlicesAndRemovesAHalfAppliedSoapButKeepsTheSteps) {
    ASSERT_TRUE(open());
    pick(SpaView::kSoap);
    // Four rows, up to y 480, leave the foam well short of complete.
    brushFace(kSoapStamp, 480);
    letGo();
    ASSERT_TRUE(spa->Face_Cover->isVisible());
    nextPage();
    // Unfinished foam is dropped on a page change: cover, dot count and stamps go together, so a
    // later soap starts from nothing.
    EXPECT_FALSE(spa->Face_Cover->isVisible());
    EXPECT_EQ(spa->Covered_Dots, 0);
    EXPECT_EQ(spa->paintStamps(), 0u);

    nextPage();
    pick(SpaView::kSlice7);
    move(Vec2{323, 554});
    letGo();
    nextPage();
    // A piece that was placed goes off to the parking position, its panel sprite comes back, and
    // the eye it covered is free again.
    EXPECT_EQ(spa->Hand_Tool[SpaView::kSlice7]->getPosition(), game::kParkingPosition);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kSlice7]->getOpacity(), 255);
    EXPECT_EQ(spa->Slices_Placed, 0);
    EXPECT_EQ(spa->Cucumber_Target[0], Vec2(323, 574));

    pick(SpaView::kEyeMaskL);
    move(Vec2{323, 484});
    letGo();
    // The left arrow clears the page in the same way as the right one.
    tap(centreOf(spa->Prev_Arrow));
    s().advance(1.0);
    EXPECT_EQ(spa->Masks_Placed, 0);
    EXPECT_EQ(spa->Hand_Tool[SpaView::kEyeMaskL]->getPosition(), game::kParkingPosition);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kEyeMaskL]->getOpacity(), 255);
    // Sending the pieces home does not undo their steps; a step once set stays.
    EXPECT_TRUE(spa->Step_Done[4]);
    EXPECT_TRUE(spa->Step_Done[8]);
    EXPECT_EQ(spa->Dark_Circle_L->getOpacity(), 255) << "only a finished pair clears the circles";
}

// ---- Pimples and hairs ------------------------------------------------------------------------------

TEST_F(SpaTest, TheCleanStickClearsOnlyPoppedPimples) {
    ASSERT_TRUE(open());
    toPage(2);
    // The remover's tip (the probe) is 180 left of and 30 above the finger; the stick's 70 left, 50 above.
    auto underRemover = [](Vec2 p) { return p + Vec2(180, -30); };
    auto underStick = [](Vec2 p) { return p + Vec2(70, -50); };
    pick(SpaView::kPimpleRemover);
    // On a first pick the hint arrow points at the first pimple.
    EXPECT_EQ(spa->Hint_Arrow->getPositionX(), spa->Pimple_Pos[0].x);
    for (int i : {0, 1}) move(underRemover(spa->Pimple_Pos[i]));
    EXPECT_EQ(spa->Pimples_Done, 2);
    EXPECT_EQ(spa->Pimples[0]->getOpacity(), 250);
    EXPECT_EQ(spa->Pimples[0]->displayedFile(), "Character_pimpalBlast.png");
    letGo();

    pick(SpaView::kCleanStick);
    // The stick passes over the whole set but clears just the two that were popped.
    for (int i = 0; i < SpaView::kPimples; ++i) move(underStick(spa->Pimple_Pos[i]));
    // Pimples_Done counts pops and clearings alike: two pops and two clearings make 4, and six
    // pimples end at 12.
    EXPECT_EQ(spa->Pimples_Done, 4);
    EXPECT_EQ(spa->Pimples[0]->getOpacity(), 0);
    EXPECT_EQ(spa->Pimples[1]->getOpacity(), 0);
    for (int i = 2; i < SpaView::kPimples; ++i) EXPECT_EQ(spa->Pimples[i]->getOpacity(), 255) << i;
    letGo();

    pick(SpaView::kPimpleRemover);
    for (int i = 2; i < SpaView::kPimples; ++i) move(underRemover(spa->Pimple_Pos[i]));
    // Popping is complete although two pimples have been cleared in between; the count now stands
    // at 4 + 4 = 8.
    EXPECT_TRUE(spa->Step_Done[6]);
    letGo();
    pick(SpaView::kCleanStick);
    // The arrow is parked far above the screen because some pimples have already been cleared.
    EXPECT_GT(spa->Hint_Arrow->getPositionY(), 1e7f) << "the hint is only for a fresh start";
    for (int i = 2; i < SpaView::kPimples; ++i) move(underStick(spa->Pimple_Pos[i]));
    EXPECT_EQ(spa->Pimples_Done, 12);
    EXPECT_TRUE(spa->Step_Done[7]);
    letGo();
}

TEST_F(SpaTest, OneClipperSweepPlucksSeveralHairsAndAfterTwelveTheClipperStaysShut) {
    ASSERT_TRUE(open());
    toPage(3);
    // The clipper's jaws (the probe) are 130 left of and 10 above the finger.
    auto underJaws = [](Vec2 p) { return p + Vec2(130, -10); };
    pick(SpaView::kClipper);
    // Left hairs 0 (281, 647) and 5 (291, 636) both lie under the jaws here.
    move(underJaws({286, 641}));
    const int swept = spa->Hairs_Plucked;
    // One move plucks each hair under the jaws, not just the nearest. The clipper shuts
    // afterwards, so the others are not lost to the pause.
    EXPECT_GE(swept, 2);
    // Opacity 250 marks a hair as plucked, which keeps it from being counted again when the jaws
    // pass it later.
    EXPECT_EQ(spa->Brow_Hair_L[0]->getOpacity(), 250);
    EXPECT_EQ(spa->Brow_Hair_L[5]->getOpacity(), 250);
    EXPECT_EQ(sounds("eyebrow hair pick.mp3"), static_cast<std::size_t>(swept));
    EXPECT_TRUE(spa->Clipper_Shut);
    EXPECT_EQ(spa->Hand_Tool[SpaView::kClipper]->displayedFile(), "Use_EyeClipper2_2.png");
    // While the clipper is shut a hair under the jaws is left alone; 0.15 s later it is open
    // again.
    move(underJaws(spa->Brow_Pos_R[0]));
    EXPECT_EQ(spa->Hairs_Plucked, swept) << "shut for a moment after a pluck";
    s().advance(0.15);
    EXPECT_FALSE(spa->Clipper_Shut);
    EXPECT_EQ(spa->Hand_Tool[SpaView::kClipper]->displayedFile(), "Use_EyeClipper2_1.png");

    for (int i = 0; i < SpaView::kBrowHairs; ++i)
        for (const Vec2& hair : {spa->Brow_Pos_L[i], spa->Brow_Pos_R[i]}) {
            // Passes the hairs already plucked as well; they add nothing, and the count still ends
            // at 12.
            move(underJaws(hair));
            // Without this wait the clipper would still be shut at the next hair and pass over it.
            s().advance(0.15);
        }
    EXPECT_EQ(spa->Hairs_Plucked, 12);
    EXPECT_TRUE(spa->Step_Done[10]);
    EXPECT_TRUE(spa->Clipper_Shut);
    s().advance(0.5);
    EXPECT_TRUE(spa->Clipper_Shut) << "stays shut for good";
    // A negative y is below the lower edge of the screen.
    EXPECT_LT(spa->Brow_Hair_L[0]->getPositionY(), 0) << "plucked hairs fly off";
    letGo();
    // Picking the clipper up anew does not open it either: once the twelve hairs are gone it has
    // nothing left to do.
    pick(SpaView::kClipper);
    EXPECT_TRUE(spa->Clipper_Shut);
    letGo();
}

// ---- Nose, steamer, spray ---------------------------------------------------------------------------

TEST_F(SpaTest, SteamerAndSpraySetTheirStepOnlyWhenHeldFiveSeconds) {
    struct Case {
        int tool, step;
    };
    ASSERT_TRUE(open());
    toPage(4);
    for (const Case c : {Case{SpaView::kSteamer, 12}, Case{SpaView::kSpray, 13}}) {
        pick(c.tool);
        move({400, 600});
        // Just short of the five seconds, so the release has to cancel the timer.
        s().advance(4.8);
        letGo();
        EXPECT_FALSE(spa->Step_Done[c.step]) << c.tool;
        // With the 0.4 s of the release this comes to about 6.2 s since the pick. A timer left
        // running would have set the step by now.
        s().advance(1.0);
        EXPECT_FALSE(spa->Step_Done[c.step]) << c.tool;
    }
    pick(SpaView::kSteamer);
    // The five seconds start again with the new pick; the earlier 4.8 s are not carried over. The
    // tool is not moved here, so being held is enough.
    s().advance(5.05);
    EXPECT_TRUE(spa->Step_Done[12]);
    EXPECT_TRUE(spa->Tool_In_Hand) << "the steamer stays in the hand";
    letGo();
    // The steamer's step does not end the level; that is left to the spray.
    EXPECT_FALSE(spa->All_Done);
}

TEST_F(SpaTest, TheSprayEndsTheLevelWhateverIsMissingAndCompletionIsReportedOnce) {
    ASSERT_TRUE(open());
    toPage(4);
    pick(SpaView::kSpray);
    // The spray is the one tool used here, so the level ends with the other steps still open.
    s().advance(5.05);
    EXPECT_TRUE(spa->All_Done);
    EXPECT_TRUE(spa->panel->isOpen);
    EXPECT_EQ(fallingStars(), 1u);
    letGo();
    // Runs the spray through its five seconds a second time; All_Done is already set, so no second
    // star effect may appear.
    pick(SpaView::kSpray);
    s().advance(5.5);
    letGo();
    EXPECT_EQ(fallingStars(), 1u);
}

TEST_F(SpaTest, TheNoseStripSitsOnTheNoseAndTakesTheDirtAfterTwoSeconds) {
    ASSERT_TRUE(open());
    toPage(3);
    pick(SpaView::kNoseStrip);
    // The strip on the panel stays visible at 250 while in use, where most tools disappear from
    // their place.
    EXPECT_EQ(spa->Panel_Tool[SpaView::kNoseStrip]->getOpacity(), 250);
    // The strip is carried right at the finger, without an offset, and settles on the nose at
    // (403, 524).
    move({403, 524});
    EXPECT_TRUE(spa->Step_Done[11]);
    letGo({403, 524});
    EXPECT_EQ(spa->Hand_Tool[SpaView::kNoseStrip]->getPosition(), Vec2(403, 524));
    // Added to the 0.4 s of the release this makes 2.1 s, just past the two seconds the strip
    // stays on.
    s().advance(1.7);
    EXPECT_EQ(spa->Nose_Dirt->getOpacity(), 0);
    s().advance(0.4);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kNoseStrip]->getOpacity(), 255);
}

// ---- Fingers ----------------------------------------------------------------------------------------

TEST_F(SpaTest, OnlyTheFingerThatHoldsAToolMovesOrDropsIt) {
    ASSERT_TRUE(open());
    toPage(3);
    pick(SpaView::kClipper);
    move({500, 400});
    // The place is kept before the second finger arrives, so that any shift it causes would show.
    const Vec2 held = spa->Hand_Tool[SpaView::kClipper]->getPosition();
    otherFinger(Phase::Began, {300, 300});
    otherFinger(Phase::Moved, {200, 200});
    EXPECT_EQ(spa->Hand_Tool[SpaView::kClipper]->getPosition(), held);
    otherFinger(Phase::Ended, {200, 200});
    EXPECT_TRUE(spa->Tool_In_Hand);
    move({520, 420});
    // The holding finger went from (500, 400) to (520, 420), and the tool follows by the same (20,
    // 20): the other finger has not upset the offset between them.
    EXPECT_EQ(spa->Hand_Tool[SpaView::kClipper]->getPosition(), held + Vec2(20, 20));

    // A second finger on the arrow turns the page; the held tool goes home instead of hanging.
    otherFinger(Phase::Began, centreOf(spa->Next_Arrow));
    otherFinger(Phase::Ended, centreOf(spa->Next_Arrow));
    EXPECT_EQ(spa->Page_No, 4);
    EXPECT_FALSE(spa->Tool_In_Hand);
    s().advance(1.0);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kClipper]->getOpacity(), 255);
    // The first finger is still down from before the page turn. Its release comes after the tool
    // has gone home and must leave it there.
    release({520, 420});
    s().advance(0.4);

    // A touch the system cancels lets the tool go as a lift would.
    otherFinger(Phase::Began, toolPoint(SpaView::kSteamer));
    otherFinger(Phase::Moved, {400, 600});
    ASSERT_TRUE(spa->Tool_In_Hand);
    otherFinger(Phase::Cancelled, {400, 600});
    EXPECT_FALSE(spa->Tool_In_Hand);
    // The steamer's timer has to end with the cancelled touch, or the step would be set with
    // nobody holding the tool.
    EXPECT_FALSE(spa->isScheduled("Steam_Done"));
    s().advance(0.4);
    EXPECT_EQ(spa->Panel_Tool[SpaView::kSteamer]->getOpacity(), 255);
}

// ---- The whole treatment ------------------------------------------------------------------------------

TEST_F(SpaTest, AWholeTreatmentFromTheLevelMapToThePanelsMenuAndBack) {
    ASSERT_TRUE(open());
    applySoap();
    // 123 frames finish the rinse; the rest is reserve. The towel can be picked only after that.
    holdShower(SpaView::kShower0, 130);
    letGo();
    pick(SpaView::kTowel0);
    // The positions are read one at a time as the loop goes, since the drops fall between the
    // moves.
    for (const zel::Sprite* drop : spa->Water_Drops) move(drop->getPosition() - Vec2(0, 80));
    letGo();

    nextPage();
    pick(SpaView::kFaceMask);
    brushFace(kMaskStamp);
    letGo();
    holdShower(SpaView::kShower1, 130);
    letGo();
    pick(SpaView::kTowel1);
    for (const zel::Sprite* drop : spa->Water_Drops) move(drop->getPosition() - Vec2(0, 80));
    letGo();

    nextPage();
    pick(SpaView::kSlice7);
    move({323, 554});
    letGo();
    pick(SpaView::kSlice8);
    move({505, 559});
    letGo();
    pick(SpaView::kPimpleRemover);
    for (const Vec2& p : spa->Pimple_Pos) move(p + Vec2(180, -30));
    letGo();
    pick(SpaView::kCleanStick);
    for (const Vec2& p : spa->Pimple_Pos) move(p + Vec2(70, -50));
    letGo();
    // Lets the pair of slices run out its three seconds before the page turns.
    s().advance(3.0);

    nextPage();
    pick(SpaView::kEyeMaskL);
    move({323, 484});
    letGo();
    pick(SpaView::kEyeMaskR);
    // The right mask comes second, so the pair needs three seconds; the clipper and the strip are
    // used meanwhile.
    move({506, 484});
    letGo();
    pick(SpaView::kClipper);
    for (int i = 0; i < SpaView::kBrowHairs; ++i)
        for (const Vec2& hair : {spa->Brow_Pos_L[i], spa->Brow_Pos_R[i]}) {
            move(hair + Vec2(130, -10));
            s().advance(0.15);
        }
    letGo();
    pick(SpaView::kNoseStrip);
    move({403, 524});
    letGo();
    // Covers the two seconds of the nose strip and what may be left of the masks' wait.
    s().advance(3.0);

    nextPage();
    pick(SpaView::kSteamer);
    move({400, 600});
    s().advance(5.1);
    letGo();
    // Thirteen steps, 0 to 12, are done. Step 13 is the spray's and is still open, which is why
    // All_Done has to be false here.
    for (int k = 0; k <= 12; ++k) EXPECT_TRUE(spa->Step_Done[k]) << "step " << k;
    EXPECT_FALSE(spa->All_Done);

    pick(SpaView::kSpray);
    move({420, 640});
    s().advance(5.1);
    letGo();
    EXPECT_TRUE(spa->All_Done);
    EXPECT_TRUE(spa->panel->isOpen);
    s().advance(2.0);  // the panel's buttons answer once it has unfolded
    EXPECT_EQ(fallingStars(), 1u) << "CheckViewDone does not report it again";

    leaveThroughThePanel();
    // The unlock of the next level is still in the store after the way back through the panel.
    EXPECT_TRUE(store().getBoolForKey("Level_4_open"));
}
