// The makeup level (story level 4): the screen as built, the layout of the strip, tapping and
// dragging on the strip, choosing and taking off styles, the end of the level, and the road from
// the level map through the panel and back in again.
#include "harness.h"

#include "activities/makeup/MackUpView.h"
#include "app/Hand_Indication.h"
#include "engine/director.h"
#include "engine/particles.h"
#include "menus/setting_panel.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

using testing_support::GameTest;
using zel::Vec2;

namespace {

constexpr int kCategories = MackUpView::kCategories;
// Below every thumbnail, on the bar: a finger here drags the strip and never taps.
constexpr float kBarY = 30;
constexpr float kThumbY[kCategories] = {85, 110, 100, 90, 100, 100, 100, 120, 100, 100};
const char* const kGlobals[kCategories] = {"EyeBall", "EyeLash", "EyeShadow", "Blush", "Lips",
                                           "Earing",  "Neclash", "Hair",      "Tika",  "Nath"};
// The menu button's pulse, as the panel tags it.
constexpr int kMenuPulseTag = 7001;

} // namespace

class MakeupTest : public GameTest {
protected:
    // Level 4 from the level map, once the strip has slid in.
    MackUpView* open() {
        m = openStoryLevel<MackUpView>(4);
        if (m) s().advance(2.1);
        return m;
    }
    zel::Sprite* thumb(int c, int n) const { return m->Thumbs[MackUpView::thumbIndex(c, n)]; }
    Vec2 onScreen(int c, int n) const {
        const zel::Rect box = game::Session::screenBox(thumb(c, n));
        return {box.getMidX(), box.getMidY()};
    }
    float stripX() const { return m->Thumb_Strip->getPositionX(); }
    // Slow drags along the bar (10 points a frame at most) until the thumbnail is wholly on the
    // screen.
    void bringIntoView(int c, int n) {
        for (int i = 0; i < 40; ++i) {
            const zel::Rect box = game::Session::screenBox(thumb(c, n));
            if (box.getMinX() >= 10 && box.getMaxX() <= 758) return;
            const float x = box.getMidX();
            const float d = std::clamp(384 - x, -600.0f, 600.0f);
            const float from = d < 0 ? 700 : 68;
            s().drag(from, kBarY, from + d, kBarY, 1.0);
        }
        ADD_FAILURE() << "thumbnail " << c << "/" << n << " never came into view";
    }
    void choose(int c, int n) {
        bringIntoView(c, n);
        const Vec2 p = onScreen(c, n);
        s().tap(p.x, p.y);
    }
    static int chosen(int c) { return MackUpView::categoryGlobal(c); }
    std::string shownStyle(int c) const { return m->Style_Sprites[c]->displayedFile(); }
    bool bounces(int c, int n) const { return thumb(c, n)->getNumberOfRunningActions() > 0; }
    std::size_t praiseSounds() const {
        std::size_t k = 0;
        for (const char* f : {"amzing.mp3", "Excellent.mp3", "GOOD_JOB.mp3", "owsome.mp3", "perfect.mp3", "Vary_Good.mp3",
                              "Well_Done.mp3"})
            k += sounds(f);
        return k;
    }
    // One touch phase of finger `id` at a design point, then a frame.
    void touch(void (zel::Director::*phase)(int, float, float), int id, Vec2 at) {
        auto* director = zel::Director::getInstance();
        const Vec2 v = director->getOpenGLView()->designToView(at);
        (director->*phase)(id, v.x, v.y);
        s().frames(1);
    }

    MackUpView* m = nullptr;
};

// ---- The screen as built ----------------------------------------------------------------------

TEST_F(MakeupTest, TheStoryOpensTheFaceThePanelTheTwoOverlaysAndTheStripSlidingIn) {
    m = openStoryLevel<MackUpView>(4);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(how_open, 1);
    EXPECT_EQ(MackUpSetting, m->panel);
    EXPECT_EQ(MV_Indication[0], m->hands[0]);
    EXPECT_EQ(MV_Indication[1], m->hands[1]);
    ASSERT_NE(m->hands[0], nullptr);
    EXPECT_NE(m->hands[0], m->hands[1]);
    for (zel::Node* n : {static_cast<zel::Node*>(m->panel), static_cast<zel::Node*>(m->hands[0]),
                         static_cast<zel::Node*>(m->hands[1])}) {
        EXPECT_EQ(n->getParent(), m);
        EXPECT_EQ(n->getLocalZOrder(), 100);
    }
    EXPECT_TRUE(m->panel->isScheduled("KeyBackOn")) << "the panel answers the back key";

    EXPECT_EQ(m->Makeup_Bg->displayedFile(), "MV_bg.png");
    EXPECT_EQ(m->Makeup_Bg->getPosition(), Vec2(384, 512));
    EXPECT_EQ(m->Thumb_Bar->displayedFile(), "MV_penal.png");
    EXPECT_EQ(m->Thumb_Bar->getPosition(), Vec2(383, 90));

    // Later children draw above earlier ones: the eyeballs under the face, the hair above it.
    struct Part {
        const char* file;
        Vec2 at;
    };
    const std::vector<Part> face = {
        {"MV_eyew.png", {409, 577}},           {"MV_Eyeball_Use_0.png", {408, 577}}, {"MV_charecter.png", {384, 512}},
        {"MV_eyebrow.png", {407, 639}},        {"MV_Eyeshadow_Use_0.png", {406, 600}},
        {"MV_Eyelash_Use_0.png", {406, 586}},  {"MV_Blash_Use_0.png", {410, 492}},   {"MV_Lips_Use_0.png", {404, 424}},
        {"MV_Neclash_Use_0.png", {421, 228}},  {"MV_Tika_Use_0.png", {408, 640}},    {"MV_Hair_Use_0.png", {385, 512}},
        {"MV_Earing_Use_0.png", {398, 447}},   {"MV_Nuth_Use_0.png", {500, 522}},
    };
    const auto& kids = m->Face_Layer->getChildren();
    ASSERT_EQ(kids.size(), face.size());
    for (std::size_t i = 0; i < face.size(); ++i) {
        EXPECT_EQ(kids[i]->displayedFile(), face[i].file) << i;
        EXPECT_EQ(kids[i]->getPosition(), face[i].at) << face[i].file;
    }
    for (int c = 0; c < kCategories; ++c) {
        double value = -1;
        ASSERT_TRUE(game::readGlobal(kGlobals[c], value));
        EXPECT_EQ(value, 0) << kGlobals[c] << ": a new install starts bare";
    }
    // The dress-up level reads the same globals.
    const int* globals[kCategories] = {&EyeBall, &EyeLash, &EyeShadow, &Blush, &Lips, &Earing, &Neclash, &Hair, &Tika, &Nath};
    for (int c = 0; c < kCategories; ++c) EXPECT_EQ(&MackUpView::categoryGlobal(c), globals[c]) << kGlobals[c];

    for (int c = 0; c < kCategories; ++c)
        for (int n = 1; n <= 10; ++n) {
            zel::Sprite* t = thumb(c, n);
            EXPECT_EQ(t->getParent(), m->Thumb_Strip);
            EXPECT_EQ(t->getTag(), 100 + 110 * c + n);
            EXPECT_EQ(t->displayedFile(), MackUpView::thumbFile(c, n));
            EXPECT_EQ(t->getPositionY(), kThumbY[c]) << c << "/" << n;
        }
    EXPECT_EQ(MackUpView::thumbFile(2, 4), "MV_Eyeshadow_thumb1_4.png");
    EXPECT_EQ(MackUpView::thumbFile(8, 10), "MV_Thumb_Tika_10.png");
    EXPECT_EQ(MackUpView::thumbFile(9, 1), "MV_Nuth_Thumb_1.png");

    // The fade took the first second of the three the strip needs.
    EXPECT_GT(stripX(), -14592);
    EXPECT_LT(stripX(), 0);
    s().advance(2.1);
    EXPECT_EQ(m->Thumb_Strip->getPosition(), Vec2(0, 0));
    EXPECT_EQ(m->Thumb_Strip->getNumberOfRunningActions(), 0);
}

// ---- The layout cursor ------------------------------------------------------------------------

TEST_F(MakeupTest, TheStripIsLaidOutByTheThumbnailsWidths) {
    ASSERT_NE(open(), nullptr);
    // With the pack's widths (eyelashes 120, tika 96, nose rings 100), worked out by hand.
    const std::array<int, 10> eyelashes{1310, 1490, 1670, 1850, 2030, 2390, 2570, 2750, 2930, 3110};
    const std::array<int, 10> noseRings{13198, 13308, 13418, 13528, 13638, 13748, 13858, 13968, 14078, 14188};
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(thumb(1, n)->getPositionX(), static_cast<float>(eyelashes[n - 1])) << "eyelashes " << n;
        EXPECT_EQ(thumb(9, n)->getPositionX(), static_cast<float>(noseRings[n - 1])) << "nose ring " << n;
    }
    EXPECT_EQ(thumb(0, 1)->getPositionX(), 90);

    // Odd widths, so that halves leave fractions: style n of category c is 61 + 2n + c wide.
    float widths[MackUpView::kThumbs];
    for (int c = 0; c < kCategories; ++c)
        for (int n = 1; n <= 10; ++n) widths[MackUpView::thumbIndex(c, n)] = static_cast<float>(61 + 2 * n + c);
    int x[MackUpView::kThumbs];
    MackUpView::layoutThumbs(widths, x);
    const std::array<std::array<int, 10>, 4> expected{{
        {90, 163, 238, 315, 394, 520, 603, 688, 775, 864},             // eyeballs: 45.5 after the fifth
        {4290, 4397, 4506, 4617, 4730, 4960, 5077, 5196, 5317, 5440},  // lipstick: after a −w10/2 of blush's
        {8615, 8716, 8819, 8924, 9031, 9189, 9300, 9413, 9528, 9645},  // tika
        {9778, 9860, 9944, 10030, 10118, 10208, 10300, 10394, 10490, 10588},  // nose rings from the tika's float
    }};
    const int rows[4] = {0, 4, 8, 9};
    for (int r = 0; r < 4; ++r)
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(x[MackUpView::thumbIndex(rows[r], n)], expected[r][n - 1]) << "category " << rows[r] << " style " << n;
}

// ---- Taps and drags on the strip --------------------------------------------------------------

TEST_F(MakeupTest, TheThumbnailUnderTheLiftedFingerIsChosenUnlessTheStripWasSwiped) {
    struct Case {
        const char* what;
        Vec2 press;
        std::vector<float> moves;  // horizontal steps, one a frame
        int eyeball;               // chosen at the end, 0 none
        float strip;
    };
    const std::vector<float> tenRight(11, 10.0f), tenLeft(10, -10.0f);
    const Case cases[] = {
        {"from the second to the third against the right limit", {200, 85}, tenRight, 3, 0},
        {"a plain tap", {530, 85}, {}, 5, 0},
        {"one step of 30 is a swipe", {530, 85}, {-30}, 0, -30},
        {"slow steps keep the same thumbnail under the finger", {530, 85}, tenLeft, 5, -100},
        {"slow, then one fast step", {530, 85}, {-10, -10, -25, -10}, 0, -55},
        {"exactly 20 is still slow", {530, 85}, {-20, -20}, 5, -40},
        {"from the bar below the thumbnails", {530, kBarY}, tenLeft, 0, -100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(open(), nullptr);
        const std::size_t taps = sounds("tap button.mp3");
        Vec2 at = k.press;
        s().press(at.x, at.y);
        for (float dx : k.moves) {
            at.x += dx;
            s().move(at.x, at.y);
        }
        s().release(at.x, at.y);
        EXPECT_EQ(EyeBall, k.eyeball);
        EXPECT_EQ(stripX(), k.strip);
        EXPECT_EQ(sounds("tap button.mp3") - taps, k.eyeball ? 1u : 0u);
    }
}

TEST_F(MakeupTest, AFingerThatSlidesOffTheBarOntoAnotherThumbnailChoosesThatOne) {
    ASSERT_NE(open(), nullptr);
    bringIntoView(7, 2);
    // The hair thumbnails stand above the bar: a touch there arms the tap but drags nothing, so
    // even a fast slide to the neighbour is a tap on the neighbour.
    const Vec2 a = onScreen(7, 2), b = onScreen(7, 3);
    const float x0 = stripX();
    s().press(a.x, 190);
    s().move(a.x + (b.x - a.x) / 2, 190);
    s().move(b.x, 190);
    s().release(b.x, 190);
    EXPECT_EQ(Hair, 3);
    EXPECT_EQ(stripX(), x0);
}

TEST_F(MakeupTest, TheStripStaysWithinItsLimitsForAnyDrag) {
    for (auto [w, h] : {std::pair{768, 1024}, std::pair{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        options_.frameWidth = w;
        options_.frameHeight = h;
        ASSERT_NE(open(), nullptr);
        const float left = -13502 * game::fitX();
        s().drag(100, kBarY, 700, kBarY, 0.3);
        EXPECT_EQ(stripX(), 0) << "never right of 0";
        for (int i = 0; i < 30; ++i) s().drag(740, kBarY, 20, kBarY, 0.1);
        EXPECT_EQ(stripX(), left) << "never left of the last thumbnail";
        // The last nose ring is then whole on the right of the screen.
        EXPECT_LT(game::Session::screenBox(thumb(9, 10)).getMaxX(), 768);

        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(5, 763), secs(0.02f, 0.6f);
        for (int i = 0; i < 60; ++i) {
            s().drag(x(rng), kBarY, x(rng), kBarY, secs(rng));
            ASSERT_GE(stripX(), left);
            ASSERT_LE(stripX(), 0);
        }
    }
}

TEST_F(MakeupTest, AfterALongDragATapPicksWhatIsDrawnUnderTheFinger) {
    ASSERT_NE(open(), nullptr);
    for (int i = 0; i < 30; ++i) s().drag(740, kBarY, 20, kBarY, 0.1);
    ASSERT_EQ(stripX(), -13502);
    // The first eyeball is drawn 13 thousand points off screen to the left; its place on the
    // screen now shows a nose ring.
    for (Vec2 p : {Vec2(90, 85), Vec2(4, 100), Vec2(764, 100), Vec2(686, 100)}) {
        SCOPED_TRACE("tap at " + std::to_string(p.x));
        int drawn = 0;
        for (int n = 1; n <= 10; ++n)
            if (game::Session::screenBox(thumb(9, n)).containsPoint(p)) drawn = n;
        Nath = 0;
        s().tap(p.x, p.y);
        EXPECT_EQ(Nath, drawn);
        EXPECT_EQ(EyeBall, 0);
    }
    EXPECT_EQ(Nath, 10) << "the last nose ring, at 686";
}

TEST_F(MakeupTest, UnderTheBannerTheThumbnailsAreHitWhereTheyAreDrawn) {
    ASSERT_NE(open(), nullptr);
    s().host().setBannerHeight(120);
    s().frames(2);
    ASSERT_LT(m->getScaleY(), 0.95f) << "the layer is squeezed towards the top";
    const zel::Rect bar = game::Session::screenBox(m->Thumb_Bar);
    s().drag(700, bar.getMinY() + 5, 300, bar.getMinY() + 5, 1.0);
    EXPECT_EQ(stripX(), -400);
    for (int n : {6, 8}) {
        const zel::Rect box = game::Session::screenBox(thumb(0, n));
        // Near the bottom edge as drawn: outside the unsqueezed box.
        s().tap(box.getMidX(), box.getMinY() + 3);
        EXPECT_EQ(EyeBall, n);
    }
}

TEST_F(MakeupTest, OneFingerAtATime) {
    ASSERT_NE(open(), nullptr);
    touch(&zel::Director::handleTouchBegin, 41, {700, kBarY});   // the first finger on the bar
    touch(&zel::Director::handleTouchBegin, 42, {200, 85});      // a second one on eyeball 2
    touch(&zel::Director::handleTouchMove, 42, {190, 85});
    EXPECT_EQ(stripX(), 0);
    touch(&zel::Director::handleTouchEnd, 42, {190, 85});
    EXPECT_EQ(EyeBall, 0) << "the second finger taps nothing";
    touch(&zel::Director::handleTouchMove, 41, {690, kBarY});
    EXPECT_EQ(stripX(), -10) << "the first one still drags";
    touch(&zel::Director::handleTouchEnd, 41, {690, kBarY});
    const Vec2 p = onScreen(0, 2);
    s().tap(p.x, p.y);
    EXPECT_EQ(EyeBall, 2) << "free again once the first finger lifts";

    // A finger the system takes away leaves neither a drag nor a tap behind.
    touch(&zel::Director::handleTouchBegin, 51, onScreen(0, 4));
    touch(&zel::Director::handleTouchCancel, 51, onScreen(0, 4));
    EXPECT_EQ(EyeBall, 2);
    s().tap(onScreen(0, 5).x, onScreen(0, 5).y);
    EXPECT_EQ(EyeBall, 5);
}

// ---- Choosing styles --------------------------------------------------------------------------

TEST_F(MakeupTest, ATapPutsAStyleOnTheFaceASecondTapTakesItOffAndTheBounceFollowsTheChoice) {
    ASSERT_NE(open(), nullptr);
    struct Case {
        int c, n;
        Vec2 sparkles[2];
        int sparkleCount;
        const char* file;
    };
    const Case cases[] = {
        {3, 4, {{297, 438}, {521, 444}}, 2, "MV_Blash_Use_4.png"},
        {4, 7, {{403, 422}, {}}, 1, "MV_Lips_Use_7.png"},
        {9, 2, {{431, 487}, {}}, 1, "MV_Nuth_Use_2.png"},
        {0, 10, {{319, 569}, {498, 572}}, 2, "MV_Eyeball_Use_10.png"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(kGlobals[k.c]);
        zel::ParticleSystem* before[2] = {m->hands[0]->sparkle, m->hands[1]->sparkle};
        const std::size_t taps = sounds("tap button.mp3");
        choose(k.c, k.n);
        EXPECT_EQ(sounds("tap button.mp3"), taps + 1);
        EXPECT_EQ(chosen(k.c), k.n);
        EXPECT_EQ(shownStyle(k.c), k.file);
        EXPECT_TRUE(bounces(k.c, k.n));
        for (int h = 0; h < 2; ++h) {
            zel::ParticleSystem* p = m->hands[h]->sparkle;
            if (h >= k.sparkleCount) {
                EXPECT_EQ(p, before[h]) << "no second sparkle";
                continue;
            }
            ASSERT_NE(p, before[h]);
            EXPECT_EQ(p->getPosition(), k.sparkles[h]);
            EXPECT_EQ(p->restartCount(), 0);
        }
        s().advance(0.15);
        EXPECT_EQ(m->hands[0]->sparkle->restartCount(), 1) << "a tenth of a second later";

        // Another style of the same category: the bounce moves, the old thumbnail comes to rest.
        const int other = k.n == 10 ? 1 : k.n + 1;
        s().advance(0.3);  // mid-jump
        s().tap(onScreen(k.c, other).x, onScreen(k.c, other).y);
        EXPECT_EQ(chosen(k.c), other);
        EXPECT_FALSE(bounces(k.c, k.n));
        EXPECT_EQ(thumb(k.c, k.n)->getPositionY(), kThumbY[k.c]);
        EXPECT_TRUE(bounces(k.c, other));

        // The chosen one again: bare, and nothing bounces.
        s().advance(0.3);
        s().tap(onScreen(k.c, other).x, onScreen(k.c, other).y);
        EXPECT_EQ(chosen(k.c), 0);
        EXPECT_EQ(shownStyle(k.c), MackUpView::styleFile(k.c, 0));
        for (int n = 1; n <= 10; ++n) {
            EXPECT_FALSE(bounces(k.c, n)) << n;
            EXPECT_EQ(thumb(k.c, n)->getPositionY(), kThumbY[k.c]);
        }
    }
}

TEST_F(MakeupTest, AboutOneTapInFourIsPraised) {
    ASSERT_NE(open(), nullptr);
    const Vec2 p = onScreen(0, 3);
    const std::size_t taps = sounds("tap button.mp3"), praise = praiseSounds();
    for (int i = 0; i < 200; ++i) s().tap(p.x, p.y);
    EXPECT_EQ(sounds("tap button.mp3") - taps, 200u);
    EXPECT_GT(praiseSounds() - praise, 25u);
    EXPECT_LT(praiseSounds() - praise, 80u);
    EXPECT_EQ(EyeBall, 0) << "an even number of taps";
}

// ---- The end of the level ---------------------------------------------------------------------

TEST_F(MakeupTest, TheFirstChoiceInTheTenthCategoryOpensThePanelOnce) {
    ASSERT_NE(open(), nullptr);
    // Nine categories, one of them twice and one taken off again: nothing special.
    for (int c = 0; c < 9; ++c) choose(c, c + 1);
    choose(4, 2);
    choose(4, 2);
    EXPECT_EQ(Lips, 0);
    s().advance(2.0);
    EXPECT_FALSE(m->panel->isOpen);
    EXPECT_EQ(m->panel->menuBtn->getActionByTag(kMenuPulseTag), nullptr);
    EXPECT_EQ(m->hands[0]->stars, nullptr);
    EXPECT_EQ(std::vector<int>(m->Category_Done, m->Category_Done + 10), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));

    const std::size_t particleSounds = sounds("tool_particle.mp3");
    choose(9, 6);
    EXPECT_EQ(Nath, 6);
    EXPECT_EQ(m->Category_Done[9], 3);
    zel::ParticleSystem* stars = m->hands[0]->stars;
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->getPosition(), Vec2(384, 1024));
    EXPECT_EQ(sounds("tool_particle.mp3"), particleSounds + 1) << "the stars' sound at once, the sparkle's later";
    zel::Action* pulse = m->panel->menuBtn->getActionByTag(kMenuPulseTag);
    ASSERT_NE(pulse, nullptr);
    s().advance(2.0);
    EXPECT_TRUE(m->panel->isOpen);
    EXPECT_EQ(stars->restartCount(), 1);

    // Later choices, taking off included, do not open it again.
    choose(9, 7);
    choose(9, 7);
    choose(0, 5);
    EXPECT_EQ(m->hands[0]->stars, stars);
    EXPECT_EQ(m->panel->menuBtn->getActionByTag(kMenuPulseTag), pulse);
    EXPECT_EQ(s().sceneClass(), "MackUpView");
}

// ---- The road ---------------------------------------------------------------------------------

TEST_F(MakeupTest, LeavingThroughThePanelAndComingBackShowsTheChosenStylesAndCountsAgain) {
    ASSERT_NE(open(), nullptr);
    const int styles[kCategories] = {3, 7, 2, 9, 5, 10, 1, 6, 8, 4};
    for (int c = 0; c < kCategories; ++c) choose(c, styles[c]);
    s().advance(2.0);
    ASSERT_TRUE(m->panel->isOpen);

    leaveThroughThePanel(/*byBackKey=*/true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(MackUpSetting, nullptr) << "the level's panel is gone with it";
    EXPECT_EQ(MV_Indication[0], nullptr);
    EXPECT_EQ(MV_Indication[1], nullptr);
    EXPECT_TRUE(store().getBoolForKey("Level_5_open"));
    for (int c = 0; c < kCategories; ++c) EXPECT_EQ(chosen(c), styles[c]) << kGlobals[c];

    s().advance(1.1);
    tap(testing_support::points::mapPicture);
    ASSERT_EQ(isWhichLevel, 4);
    ASSERT_TRUE(runUntilShown("Video_View", 3));
    s().advance(0.5);
    tap(testing_support::points::videoSkip);
    ASSERT_TRUE(runUntilShown("MackUpView", 20));
    m = dynamic_cast<MackUpView*>(s().scene()->getChildren().front());
    ASSERT_NE(m, nullptr);
    s().advance(2.1);
    for (int c = 0; c < kCategories; ++c) EXPECT_EQ(shownStyle(c), MackUpView::styleFile(c, styles[c]));
    EXPECT_EQ(std::vector<int>(m->Category_Done, m->Category_Done + 10), std::vector<int>(10, 0));
    EXPECT_FALSE(m->panel->isOpen);

    // A style taken off counts as a choice of its category.
    choose(0, 3);
    EXPECT_EQ(EyeBall, 0);
    EXPECT_EQ(shownStyle(0), "MV_Eyeball_Use_0.png");
    for (int c = 1; c < 9; ++c) choose(c, 1);
    EXPECT_EQ(m->hands[0]->stars, nullptr);
    choose(9, 4);
    EXPECT_EQ(Nath, 0) << "the nose ring of the first visit, taken off";
    EXPECT_NE(m->hands[0]->stars, nullptr);
    s().advance(2.0);
    EXPECT_TRUE(m->panel->isOpen);
}
