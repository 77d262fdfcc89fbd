// The rangoli (story level 6): the screen as the child first sees it, the three tool icons and
// their strips, painting with the pen (stamps along the finger's way, the painting sound and its
// guard), page changes that clear the paint and keep the lamps without leaking the old page, the
// lamps placed at random and dragged within their band, one finger at a time, and the road from the
// level map and back out through the panel.
#include "harness.h"

#include "activities/rangoli/rangoli_color.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/ref.h"
#include "engine/skeleton_node.h"

#include <fstream>
#include <string>
#include <vector>

using testing_support::GameTest;
using zel::Rect;
using zel::Vec2;

namespace {

constexpr Vec2 kIcon[4] = {{}, {122, 821}, {409, 769}, {663, 774}};
// Inside the pattern's box (84..684 × 157..757) and well away from it.
constexpr Vec2 kOnPattern{384, 457};
constexpr Vec2 kOffPattern{40, 457};

// Touch points come back through the view's conversion.
bool near(Vec2 a, Vec2 b) { return a.distance(b) < 1e-3f; }

// A lamp of the same shape for every kind: a bowl 80 wide and 60 high standing on its origin.
void writeLampFixture(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (int kind = 1; kind <= rangoli_color::kLampKinds; ++kind) {
        const std::string stem = dir / ("dressup_use_diva_anim_" + std::to_string(kind));
        std::ofstream(stem + ".json")
            << R"({"format": "zelvora-skeleton", "version": 1, "name": "lamp",
                  "bones": [{"name": "root"}],
                  "slots": [{"name": "bowl", "bone": "root", "attachment": "bowl"}],
                  "attachments": [{"slot": "bowl", "name": "bowl", "x": 0, "y": 30, "width": 80, "height": 60}],
                  "animations": {"Animation": {"duration": 1.0,
                                 "slots": {"bowl": {"color": [[0, 1, 1, 1, 1], [0.5, 1, 0.8, 0.6, 1]]}}}}})";
        std::ofstream(stem + ".atlas")
            << R"({"format": "zelvora-atlas", "version": 1, "pages": [{"image": "lamp.png", "width": 128,
                  "height": 64, "regions": [{"name": "bowl", "x": 0, "y": 0, "width": 80, "height": 60}]}]})";
    }
}

} // namespace

class RangoliTest : public GameTest {
protected:
    // The rangoli screen, entered from the title screen after its first second, once its fade-in
    // is over and touches reach it.
    rangoli_color* open() {
        boot();
        writeLampFixture(dir_ / "lamps");
        zel::Assets::instance().addSearchPath(dir_ / "lamps");
        s().advance(1.0);
        isWhichLevel = 6;
        game::replaceWithScreen("rangoli_color", zel::Transition::fade(1.0f));
        EXPECT_TRUE(runUntilShown("rangoli_color", 2));
        s().advance(0.1);
        r = dynamic_cast<rangoli_color*>(s().scene()->getChildren().front());
        EXPECT_NE(r, nullptr);
        return r;
    }
    void tapIcon(int n) { tap(kIcon[n]); }
    // Taps the thumbnail tagged `tag` on its strip, which must be the one shown.
    void tapThumb(zel::ui::ScrollView* strip, int tag) {
        zel::Node* thumb = strip->getChildByTag(tag);
        ASSERT_NE(thumb, nullptr) << tag;
        const Rect box = game::Session::screenBox(thumb);
        ASSERT_GT(box.getMidX(), 0) << tag << " is off screen";
        ASSERT_LT(box.getMidX(), 768) << tag << " is off screen";
        s().tap(box.getMidX(), box.getMidY());
    }
    // The colour tool with its strip settled at the left end.
    void takeThePen() {
        tapIcon(rangoli_color::kColoursTool);
        s().advance(1.1);
    }
    // Lamp thumbnails 1 to 5 are on screen once the lamp strip has settled at its left end.
    void placeLamps(int count, int kind = 1) {
        tapIcon(rangoli_color::kLampsTool);
        s().advance(1.1);
        for (int i = 0; i < count; ++i) tapThumb(r->lamp_strip, rangoli_color::kFirstLampTag + kind - 1);
    }
    Rect boxOf(int lamp) const { return r->lamps[lamp]->getBoundingBox(); }
    std::size_t taps() const { return sounds("tap button.mp3"); }
    std::size_t pencilSounds() const { return sounds("pencil_color.mp3"); }
    std::size_t stopsOf(unsigned id) const {
        std::size_t n = 0;
        for (const auto* rec : zel::EventLog::instance().find("sound_stop"))
            if (rec->integer("id") == static_cast<std::int64_t>(id)) ++n;
        return n;
    }
    // The page as drawn now: the picture of the stencil copy and whether the old arrangement went.
    std::string stencilFile() const {
        const auto& held = r->stencil_holder->getChildren();
        return held.size() == 1 ? held.front()->displayedFile() : "(" + std::to_string(held.size()) + " nodes)";
    }

    rangoli_color* r = nullptr;
};

// ---- The screen as built ----------------------------------------------------------------------

TEST_F(RangoliTest, OpensOnPatternOneWithThePageStripAndThePulsingPatternIcon) {
    open();
    EXPECT_EQ(rangoli_setting, r->panel);
    ASSERT_NE(r->panel, nullptr);
    EXPECT_EQ(r->panel->getParent(), r);
    EXPECT_EQ(r->panel->getLocalZOrder(), 1000);

    EXPECT_EQ(r->current_page, 1);
    EXPECT_EQ(r->current_colour, 16);
    EXPECT_EQ(r->active_tool, 0);
    EXPECT_EQ(r->mask->displayedFile(), "White_1.png");
    EXPECT_EQ(r->outline->displayedFile(), "Outline_1.png");
    EXPECT_EQ(stencilFile(), "White_1.png");
    // The paint lies over the mask and under the background, the outline over both.
    EXPECT_EQ(r->mask->getLocalZOrder(), 0);
    EXPECT_EQ(r->canvas->getLocalZOrder(), 1);
    EXPECT_EQ(r->pattern_clip->getLocalZOrder(), 1);
    EXPECT_GT(r->pattern_clip->getOrderOfArrival(), r->canvas->getOrderOfArrival());
    EXPECT_EQ(r->outline->getLocalZOrder(), 2);
    EXPECT_TRUE(r->background_clip->isInverted());
    EXPECT_FLOAT_EQ(r->background_clip->getAlphaThreshold(), 0.05f);
    EXPECT_EQ(r->background_clip->getParent(), r->pattern_clip);
    EXPECT_EQ(r->pattern_clip->getStencil()->getParent(), r->background_clip);
    EXPECT_EQ(r->canvas->getContentSize(), zel::Size(768, 1024));

    EXPECT_EQ(r->pen->getPosition(), game::kParkingPosition);
    EXPECT_EQ(r->pen_tip->getColor(), (zel::Color3B{34, 22, 146}));
    EXPECT_EQ(r->icons[1]->getNumberOfRunningActions(), 1);
    EXPECT_EQ(r->icons[2]->getNumberOfRunningActions(), 0);
    EXPECT_EQ(r->icons[3]->getNumberOfRunningActions(), 0);

    // All three strips have run to their right end; only the pages show.
    EXPECT_TRUE(r->page_strip->isVisible());
    EXPECT_FALSE(r->colour_strip->isVisible());
    EXPECT_FALSE(r->lamp_strip->isVisible());
    for (zel::ui::ScrollView* strip : {r->page_strip, r->colour_strip, r->lamp_strip})
        EXPECT_FLOAT_EQ(strip->getInnerContainerPosition().x, strip->minOffsetX());
    EXPECT_EQ(r->page_strip->getInnerContainer()->getChildrenCount(), 15u);
    EXPECT_EQ(r->colour_strip->getInnerContainer()->getChildrenCount(), 12u);
    EXPECT_EQ(r->lamp_strip->getInnerContainer()->getChildrenCount(), 10u);
    // Spacing by the thumbnails' own width: pages 160 apart from 80, colours and lamps 120 from 55.
    EXPECT_EQ(r->page_strip->getChildByTag(1)->getPosition(), Vec2(80, 60));
    EXPECT_EQ(r->page_strip->getChildByTag(15)->getPosition(), Vec2(2320, 60));
    EXPECT_EQ(r->colour_strip->getChildByTag(27)->getPosition(), Vec2(1375, 60));
    EXPECT_EQ(r->lamp_strip->getChildByTag(40)->getPosition(), Vec2(1135, 65));
}

// ---- The tool icons ---------------------------------------------------------------------------

TEST_F(RangoliTest, EachIconShowsItsStripFromTheLeftAndPulsesTheNextStep) {
    struct Case {
        int icon;
        int pulsing;
    } cases[] = {{1, 2}, {2, 3}, {3, 3}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE("icon " + std::to_string(c.icon));
        // From another tool, so the strip has to come in.
        tapIcon(c.icon == 1 ? 2 : 1);
        s().advance(1.1);
        const std::size_t before = taps();
        tapIcon(c.icon);
        EXPECT_EQ(r->active_tool, c.icon);
        EXPECT_EQ(taps(), before + 1);
        for (int n = 1; n <= 3; ++n) EXPECT_EQ(r->icons[n]->getNumberOfRunningActions(), n == c.pulsing ? 1 : 0) << n;
        zel::ui::ScrollView* strips[4] = {nullptr, r->page_strip, r->colour_strip, r->lamp_strip};
        for (int n = 1; n <= 3; ++n) EXPECT_EQ(strips[n]->isVisible(), n == c.icon) << n;
        s().advance(1.1);
        EXPECT_FLOAT_EQ(strips[c.icon]->getInnerContainerPosition().x, 0);
    }
}

TEST_F(RangoliTest, TheColourIconWhileItsStripShowsMovesThePulseButDoesNotScrollAgain) {
    open();
    takeThePen();
    // The child pulls the strip along to its far end.
    s().drag(700, 80, 100, 80, 0.5);
    s().advance(2.0);
    const float pulled = r->colour_strip->getInnerContainerPosition().x;
    ASSERT_LT(pulled, -100);

    tapIcon(rangoli_color::kPagesTool);  // the pulse goes to the colour icon...
    tapIcon(rangoli_color::kColoursTool);
    EXPECT_EQ(r->icons[2]->getNumberOfRunningActions(), 0);
    EXPECT_EQ(r->icons[3]->getNumberOfRunningActions(), 1);  // ...and on to the lamps again
    // The pages' strip came in, so the colours' is shown anew from its left end.
    s().advance(1.1);
    EXPECT_FLOAT_EQ(r->colour_strip->getInnerContainerPosition().x, 0);

    s().drag(700, 80, 100, 80, 0.5);
    s().advance(2.0);
    const float again = r->colour_strip->getInnerContainerPosition().x;
    while (r->icons[3]->getScaleX() > 0.97f) s().frames(1);
    const std::size_t before = taps();
    tapIcon(rangoli_color::kColoursTool);
    EXPECT_EQ(taps(), before + 1);
    EXPECT_EQ(r->icons[3]->getNumberOfRunningActions(), 1);
    EXPECT_GT(r->icons[3]->getScaleX(), 0.99f) << "a fresh pulse, from full size";
    s().advance(1.1);
    EXPECT_FLOAT_EQ(r->colour_strip->getInnerContainerPosition().x, again);
}

// ---- Painting ---------------------------------------------------------------------------------

TEST_F(RangoliTest, AStrokeStampsTheBrushOncePerUnitAlongTheFingersWay) {
    struct Case {
        float length;
        std::size_t stamps;
    } cases[] = {{0.5f, 0}, {1.0f, 0}, {1.5f, 2}, {40, 40}, {123.4f, 124}};
    open();
    takeThePen();
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        const Vec2 from{300, 600};
        const Vec2 to{300 + c.length, 600};
        s().press(from.x, from.y);
        r->canvas->clear(0, 0, 0, 0);
        s().move(to.x, to.y);
        EXPECT_EQ(r->canvas->getDrawCount(), c.stamps);
        EXPECT_TRUE(near(r->pen->getPosition(), to));
        if (c.stamps > 0) {
            // The last stamp is one unit short of the previous point, below-left of the finger at
            // the pen's tip.
            const Vec2 last = to + Vec2(-35, -192) + (from - to) * (static_cast<float>(c.stamps - 1) / c.length);
            EXPECT_NEAR(r->brush->getPositionX(), last.x, 1e-3);
            EXPECT_NEAR(r->brush->getPositionY(), last.y, 1e-3);
        }
        s().release(to.x, to.y);
        EXPECT_EQ(r->pen->getPosition(), game::kParkingPosition);
    }
}

TEST_F(RangoliTest, OnlyThePenPaintsAndItPaintsInTheChosenColour) {
    open();
    auto stroke = [&] {
        r->canvas->clear(0, 0, 0, 0);
        s().drag(200, 600, 400, 600, 0.2);
        return r->canvas->getDrawCount();
    };
    EXPECT_EQ(stroke(), 0u) << "before any tool";
    tapIcon(rangoli_color::kLampsTool);
    EXPECT_EQ(stroke(), 0u) << "with the lamps";
    takeThePen();
    EXPECT_GT(stroke(), 150u);
    EXPECT_EQ(r->brush->getColor(), (zel::Color3B{34, 22, 146})) << "the first colour before any is chosen";

    tapThumb(r->colour_strip, 18);
    EXPECT_EQ(r->current_colour, 18);
    EXPECT_EQ(r->pen_tip->getColor(), (zel::Color3B{207, 0, 115}));
    stroke();
    EXPECT_EQ(r->brush->getColor(), (zel::Color3B{207, 0, 115}));
    EXPECT_EQ(r->last_tag, 18);
}

TEST_F(RangoliTest, ThePaintingSoundPlaysOverThePatternStopsOffItAndIsGuardedFor134Seconds) {
    open();
    takeThePen();
    s().press(kOnPattern.x, kOnPattern.y);
    s().move(kOnPattern.x + 10, kOnPattern.y);
    ASSERT_EQ(pencilSounds(), 1u);
    const unsigned id = r->pencil_sound_id;
    EXPECT_TRUE(r->pencil_sound_on);
    const double started = s().time();

    for (int i = 0; i < 20; ++i) s().move(kOnPattern.x + 10 + 5 * i, kOnPattern.y);
    EXPECT_EQ(pencilSounds(), 1u) << "once per guard";

    s().move(kOffPattern.x, kOffPattern.y);
    EXPECT_EQ(stopsOf(id), 1u);
    s().move(kOnPattern.x, kOnPattern.y);
    EXPECT_EQ(pencilSounds(), 1u) << "back on the pattern within the guard: still quiet";

    // Within 1.34 s of the start nothing new plays; after them the next move on the pattern does.
    while (s().time() - started < 1.25) s().move(kOnPattern.x, kOnPattern.y + static_cast<float>(s().time() - started) * 50);
    EXPECT_EQ(pencilSounds(), 1u);
    s().advance(0.15);
    s().move(kOnPattern.x + 30, kOnPattern.y);
    EXPECT_EQ(pencilSounds(), 2u);
    EXPECT_NE(r->pencil_sound_id, id);

    const unsigned second = r->pencil_sound_id;
    s().release(kOnPattern.x + 30, kOnPattern.y);
    EXPECT_EQ(stopsOf(second), 1u) << "lifting the finger stops it";
}

// ---- Pages ------------------------------------------------------------------------------------

TEST_F(RangoliTest, APageChangeClearsThePaintAndKeepsTheLamps) {
    open();
    placeLamps(2);
    takeThePen();
    s().drag(200, 600, 400, 600, 0.2);
    ASSERT_GT(r->canvas->getDrawCount(), 0u);
    zel::ClippingNode* oldClip = r->pattern_clip;

    tapIcon(rangoli_color::kPagesTool);
    s().advance(1.1);
    tapThumb(r->page_strip, 3);
    EXPECT_EQ(r->current_page, 3);
    EXPECT_EQ(r->canvas->getDrawCount(), 0u);
    EXPECT_EQ(r->mask->displayedFile(), "White_3.png");
    EXPECT_EQ(r->outline->displayedFile(), "Outline_3.png");
    EXPECT_EQ(stencilFile(), "White_3.png");
    EXPECT_NE(r->pattern_clip, oldClip);
    EXPECT_EQ(r->pattern_clip->getParent(), r);
    int clips = 0;
    for (const zel::Node* child : r->getChildren()) clips += dynamic_cast<const zel::ClippingNode*>(child) != nullptr;
    EXPECT_EQ(clips, 1) << "the old page's arrangement is gone";

    EXPECT_EQ(r->lamp_count, 2);
    for (int n = 1; n <= 2; ++n) EXPECT_EQ(r->lamps[n]->getParent(), r) << n;
}

TEST_F(RangoliTest, TwoHundredPageChangesLeaveAsManyObjectsAliveAsOne) {
    open();
    // The page strip opens at its right end, on pages 11 to 15.
    tapThumb(r->page_strip, 12);
    s().advance(1.0);
    const std::int64_t alive = zel::liveRefCount();
    const std::size_t nodes = s().allNodes().size();
    for (int i = 0; i < 200; ++i) tapThumb(r->page_strip, 11 + i % 5);
    s().advance(1.0);
    EXPECT_EQ(s().allNodes().size(), nodes);
    EXPECT_EQ(zel::liveRefCount(), alive);
}

// ---- Lamps ------------------------------------------------------------------------------------

TEST_F(RangoliTest, LampsLandAtRandomInTheirAreaUpToTwentyOne) {
    open();
    tapIcon(rangoli_color::kLampsTool);
    s().advance(1.1);
    bool mirrored = false, upright = false;
    for (int n = 1; n <= 21; ++n) {
        const int kind = 1 + (n - 1) % 5;
        tapThumb(r->lamp_strip, 30 + kind);
        ASSERT_EQ(r->lamp_count, n);
        zel::SkeletonAnimation* lamp = r->lamps[n];
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->skeletonFile(), "dressup_use_diva_anim_" + std::to_string(kind) + ".json");
        EXPECT_TRUE(lamp->isLoaded());
        EXPECT_EQ(lamp->animationName(), "Animation");
        EXPECT_TRUE(lamp->isLooping());
        EXPECT_EQ(lamp->getLocalZOrder(), 50);
        const Vec2 at = lamp->getPosition();
        EXPECT_EQ(at.x, static_cast<float>(static_cast<int>(at.x)));
        EXPECT_GE(at.x, 150);
        EXPECT_LE(at.x, 650);
        EXPECT_GE(at.y, 266);
        EXPECT_LE(at.y, 571);
        EXPECT_FLOAT_EQ(std::abs(lamp->getScaleX()), 1);
        (lamp->getScaleX() < 0 ? mirrored : upright) = true;
        EXPECT_EQ(s().log().count("log", "text", "temp _________ " + std::to_string(n)), 1u);
    }
    EXPECT_TRUE(mirrored && upright) << "21 coin tosses, all alike";
    EXPECT_EQ(r->lamp_kind, 1 + 20 % 5);

    // The 22nd thumbnail only answers with the tap sound.
    const std::size_t before = taps();
    const std::size_t skeletons = s().allNodes().size();
    tapThumb(r->lamp_strip, 33);
    EXPECT_EQ(taps(), before + 1);
    EXPECT_EQ(r->lamp_count, 21);
    EXPECT_EQ(s().allNodes().size(), skeletons);
    EXPECT_EQ(r->lamp_kind, 3);
}

TEST_F(RangoliTest, ADraggedLampFollowsTheFingerOnlyWithinItsBand) {
    open();
    placeLamps(1);
    const Rect box = boxOf(1);
    const Vec2 grip{box.getMidX(), box.getMidY()};
    const std::size_t before = taps();
    s().press(grip.x, grip.y);
    EXPECT_EQ(r->grabbed_lamp, 1);
    EXPECT_EQ(taps(), before + 1);
    EXPECT_EQ(r->lamps[1]->getLocalZOrder(), 55);

    struct Step {
        Vec2 finger;
        Vec2 lamp;
    } steps[] = {
        {{300, 400}, {300, 400}}, {{320, 680}, {320, 680}}, {{340, 700}, {320, 680}},
        {{360, 900}, {320, 680}}, {{380, 150}, {380, 150}}, {{400, 120}, {380, 150}},
        {{420, 20}, {380, 150}},  {{440, 500}, {440, 500}},
    };
    for (const Step& st : steps) {
        s().move(st.finger.x, st.finger.y);
        EXPECT_TRUE(near(r->lamps[1]->getPosition(), st.lamp)) << st.finger.x << ", " << st.finger.y;
    }
    s().release(440, 500);
    EXPECT_EQ(r->grabbed_lamp, 0);
    // Moves with no lamp held and no pen leave it be.
    s().drag(440, 700, 300, 300, 0.2);
    EXPECT_TRUE(near(r->lamps[1]->getPosition(), {440, 500}));
}

TEST_F(RangoliTest, OverlappingLampsEachAnswerAndTheLowestNumberedIsDragged) {
    open();
    placeLamps(3);
    // Lamps 2 and 3 are put on lamp 1 by their bottom middles, so all three cover the point just
    // above lamp 1's base.
    const Vec2 base = r->lamps[1]->getPosition();
    for (int n = 3; n >= 2; --n) {
        const Rect box = boxOf(n);
        const Vec2 grip{box.getMidX(), box.getMidY()};
        // Only lamp n may be under the finger when it is picked up.
        for (int other = 1; other <= 3; ++other)
            if (other != n && boxOf(other).containsPoint(grip)) GTEST_SKIP() << "lamps placed on one another by chance";
        s().press(grip.x, grip.y);
        ASSERT_EQ(r->grabbed_lamp, n);
        s().move(base.x, base.y);
        s().release(base.x, base.y);
    }
    const std::size_t before = taps();
    const Vec2 shared = base + Vec2(0, 20);
    s().press(shared.x, shared.y);
    EXPECT_EQ(taps(), before + 3);
    EXPECT_EQ(r->grabbed_lamp, 1);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(r->lamps[n]->getLocalZOrder(), 55) << n;
    s().move(500, 300);
    EXPECT_TRUE(near(r->lamps[1]->getPosition(), {500, 300}));
    EXPECT_EQ(r->lamps[2]->getPosition(), base);
    EXPECT_EQ(r->lamps[3]->getPosition(), base);
    s().release(500, 300);
}

// ---- One finger at a time ---------------------------------------------------------------------

TEST_F(RangoliTest, ASecondFingerNeitherPaintsNorChoosesAToolNorTakesALamp) {
    open();
    placeLamps(1);
    takeThePen();
    auto* director = zel::Director::getInstance();
    auto touch = [&](void (zel::Director::*phase)(int, float, float), int id, Vec2 at) {
        const Vec2 v = director->getOpenGLView()->designToView(at);
        (director->*phase)(id, v.x, v.y);
        s().frames(1);
    };
    const Rect lamp = boxOf(1);
    const Vec2 lampAt = r->lamps[1]->getPosition();
    touch(&zel::Director::handleTouchBegin, 51, {300, 720});  // the painting finger, above any lamp
    const std::size_t before = taps();
    touch(&zel::Director::handleTouchBegin, 52, kIcon[1]);
    touch(&zel::Director::handleTouchBegin, 53, {lamp.getMidX(), lamp.getMidY()});
    EXPECT_EQ(r->active_tool, rangoli_color::kColoursTool);
    EXPECT_EQ(r->grabbed_lamp, 0);
    EXPECT_EQ(taps(), before);
    r->canvas->clear(0, 0, 0, 0);
    touch(&zel::Director::handleTouchMove, 53, {500, 300});
    touch(&zel::Director::handleTouchMove, 52, {200, 200});
    EXPECT_EQ(r->canvas->getDrawCount(), 0u);
    EXPECT_EQ(r->lamps[1]->getPosition(), lampAt);
    touch(&zel::Director::handleTouchEnd, 52, {200, 200});
    touch(&zel::Director::handleTouchMove, 51, {350, 720});
    EXPECT_EQ(r->canvas->getDrawCount(), 50u) << "the first finger still paints";
    touch(&zel::Director::handleTouchEnd, 51, {350, 720});
    touch(&zel::Director::handleTouchEnd, 53, {500, 300});
    EXPECT_EQ(r->pen->getPosition(), game::kParkingPosition);
    // With every finger up the next one is taken again.
    tapIcon(rangoli_color::kPagesTool);
    EXPECT_EQ(r->active_tool, rangoli_color::kPagesTool);

    // A finger lifted while input is off (a popup's moment) never says so; the next finger is
    // still taken, and the sound and the pen of the lost one are put away.
    takeThePen();
    touch(&zel::Director::handleTouchBegin, 54, kOnPattern);
    touch(&zel::Director::handleTouchMove, 54, kOnPattern + Vec2(20, 0));
    ASSERT_NE(r->pen->getPosition(), game::kParkingPosition);
    const unsigned lost = r->pencil_sound_id;
    r->Touch_Disable();
    touch(&zel::Director::handleTouchEnd, 54, kOnPattern + Vec2(20, 0));
    r->Touch_Enable();
    tapIcon(rangoli_color::kLampsTool);
    EXPECT_EQ(r->active_tool, rangoli_color::kLampsTool);
    EXPECT_EQ(r->pen->getPosition(), game::kParkingPosition);
    EXPECT_GE(stopsOf(lost), 1u);
}

// ---- The road ---------------------------------------------------------------------------------

TEST_F(RangoliTest, StoryLevelSixFromTheMapAndBackOutThroughThePanel) {
    for (bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "back key" : "menu button");
        r = openStoryLevel<rangoli_color>(6);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(rangoli_setting, r->panel);
        takeThePen();
        s().drag(200, 600, 500, 600, 0.3);
        EXPECT_GT(r->canvas->getDrawCount(), 0u);
        s().advance(1.0);  // the panel takes the back key from 2 s on
        if (!byBackKey) {
            ASSERT_TRUE(s().tapNode("Btn_setting.png"));
            s().advance(1.0);
        }
        leaveThroughThePanel(byBackKey);
        EXPECT_EQ(rangoli_setting, nullptr);
    }
}
