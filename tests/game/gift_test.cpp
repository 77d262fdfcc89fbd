// Gift wrapping (story level 8): the table as built, the tools unlocking strictly in order, the box
// driving the ribbon and paper images, a new box starting the decoration over, the praise, Done and
// the story's end through the closing video, the menu button and the back key.
#include "harness.h"

#include "activities/gift/GiftView.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/random.h"
#include "menus/Video_View.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using testing_support::GameTest;
using zel::Vec2;

namespace {

// Tools are counted from 0 here while their image names count from 1. The icons stand 129 apart,
// so tool 0 is at x 125, tool 2 at 383 and tool 4 at 641.
Vec2 toolPoint(int t) { return {125.0f + 129.0f * static_cast<float>(t), 950}; }
// Both points serve twice: the build test checks that the button holders stand there, and the
// leaving tests tap there. A moved button therefore fails in both places.
constexpr Vec2 kMenuButton{68, 798};
constexpr Vec2 kDoneButton{700, 798};

// All three numbers go into the name as given, so callers pass tool and index counted from 1. The
// middle number is the box number for the ribbon tool once a box is chosen, and 0 for the other
// four tools.
std::string thumbName(int tool, int middle, int index) {
    return "Gift_Thumb_" + std::to_string(tool) + "_" + std::to_string(middle) + "_" + std::to_string(index) + ".png";
}

} // namespace

// A test must call open() first and stop if it returns null, because the other helpers read g
// without checking it. Choosing a part takes two steps, the tool icon and then a thumbnail of the
// strip it opened, and choose() joins them.
class GiftTest : public GameTest {
protected:
    // Level 8 from the level map through its video; returns once touches reach the table.
    GiftView* open() {
        g = openStoryLevel<GiftView>(8);
        if (g) {
            // The latest scene replacement naming GiftView dates the table's creation, which comes
            // before touches reach it. The back key's two seconds are measured from that moment;
            // the current time stands in if the log has no such record.
            const auto asked = s().log().find("replace", "class", "GiftView");
            created_ = asked.empty() ? s().time() : asked.back()->t;
        }
        return g;
    }
    double since() const { return s_time() - created_; }
    double s_time() const { return zel::Director::getInstance()->getTime(); }

    void tapTool(int t) {
        tap(toolPoint(t));
        s().advance(0.05);
    }
    // Thumbnail j of the open strip, where it is on screen.
    void tapThumb(int j) {
        // The assertions return from this helper alone, not from the test that called it. A caller
        // that must not go on after a failure has to check HasFatalFailure() itself.
        ASSERT_GE(g->current_tool, 0);
        const zel::Node* thumb = g->thumbs[g->current_tool][j];
        // The index check is not enough: current_tool is already 2 on a fresh table although that
        // strip is hidden. Without the visibility check the tap could land where no thumbnail
        // shows.
        ASSERT_TRUE(thumb->isVisible() && g->tool_strips[g->current_tool]->isVisible()) << "strip " << g->current_tool;
        const zel::Rect box = game::Session::screenBox(thumb);
        s().tap(box.getMidX(), box.getMidY());
        s().advance(0.05);
    }
    // Opens tool t and chooses its thumbnail j.
    void choose(int t, int j) {
        tapTool(t);
        // A locked tool leaves the earlier strip open, and tapThumb() would then pick from that
        // strip and change another part. Stopping here keeps such a failure at its cause.
        ASSERT_EQ(g->current_tool, t);
        tapThumb(j);
    }
    bool shown(int part) const { return g->item_sprites[part]->isVisible(); }
    std::string image(int part) const { return g->item_sprites[part]->displayedFile(); }
    // Replacements asked for since the gift table was created.
    std::vector<const zel::LogRecord*> asked(const std::string& cls) const {
        std::vector<const zel::LogRecord*> out;
        // The strict comparison, with a small margin for rounding, leaves out the replacement that
        // created the table and those before it. A video shown on the way to level 8 is thus not
        // counted as a way out of it.
        for (const auto* r : zel::EventLog::instance().find("replace", "class", cls))
            if (r->t > created_ + 1e-9) out.push_back(r);
        return out;
    }
    std::size_t replaces(const std::string& cls) const { return asked(cls).size(); }

    // Null until open() succeeds. The screen belongs to the running scene, so the pointer must not
    // be used once another scene has taken its place.
    GiftView* g = nullptr;
    double created_ = 0;
};

// ---- The table as built -----------------------------------------------------------------------

TEST_F(GiftTest, BuildsTheToolsStripsAndPartsWhereTheGiftIsWrapped) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(g->current_tool, 2) << "as if tool 2 were open, before any tool is touched";
    EXPECT_EQ(g->box_choice, 0);
    EXPECT_EQ(Gift_Hint, g->hand);
    EXPECT_EQ(g->hand->getParent(), g);
    EXPECT_EQ(g->hand->getLocalZOrder(), 100);
    EXPECT_EQ(g->background->getPosition(), Vec2(384, 512));
    EXPECT_EQ(g->bottom_panel->getPosition(), Vec2(384, 95));
    EXPECT_FLOAT_EQ(g->bottom_panel->getScaleX(), 1.05f);
    EXPECT_EQ(g->top_panel->getPosition(), Vec2(384, 939));
    EXPECT_FLOAT_EQ(g->top_panel->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(g->top_panel->getScaleY(), -1.0f) << "flipped along the top";

    // One row holds the expected state of one tool: the image its part starts with, the part's
    // position and z-order, the height of its strip, and the middle number of its thumbnail names.
    struct Part {
        const char* first;
        Vec2 at;
        int z;
        float stripY;
        int middle;
    };
    // In the ribbon row the part starts with an image of box 1 but the thumbnails come from set 2.
    // That holds only for the untouched table: opening the ribbon tool after a box is chosen loads
    // the set of that box.
    const Part parts[5] = {
        {"Gift_use_1_1.png", {384, 370}, 0, 0, 0},
        {"Gift_Box_1_Use_Ribbon_1.png", {384, 370}, 1, 0, 2},
        {"Gift_use_3_1.png", {374, 430}, 2, 0, 0},
        {"Gift_Box_1_Use_Texture_1.png", {384, 370}, 0, 20, 0},
        {"Gift_Thumb_5_0_1.png", {422, 422}, 1, 0, 0},
    };
    // Right to left from the far end of a 630-wide content, 1.2 thumbnail widths (105) apart.
    const float thumbX[5] = {577, 451, 325, 199, 73};
    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        zel::Sprite* icon = g->tool_icons[t];
        EXPECT_EQ(icon->displayedFile(), "Gift_Tool_" + std::to_string(t + 1) + ".png");
        EXPECT_EQ(icon->getPosition(), toolPoint(t));
        // Opacity tells the state of a tool throughout these tests: 255 means it can be opened,
        // 150 means it is still locked.
        EXPECT_EQ(icon->getOpacity(), t == 0 ? 255 : 150);

        zel::ui::ScrollView* strip = g->tool_strips[t];
        EXPECT_FALSE(strip->isVisible());
        EXPECT_EQ(strip->getPosition(), Vec2(70, parts[t].stripY));
        EXPECT_EQ(strip->getContentSize(), zel::Size(630, 110));
        // The inner container is no wider than the strip, and the five thumbnails fit inside it,
        // so dragging can bounce the row but has nothing further to reveal.
        EXPECT_EQ(strip->getInnerContainerSize(), zel::Size(630, 110));
        EXPECT_EQ(strip->getDirection(), zel::ui::ScrollView::Direction::HORIZONTAL);
        EXPECT_TRUE(strip->isBounceEnabled());
        EXPECT_EQ(strip->getScrollBarOpacity(), 0);
        for (int j = 0; j < 5; ++j) {
            zel::ui::Button* thumb = g->thumbs[t][j];
            // The tens digit is the tool and the units digit the choice, both from 0: tool 3 with
            // thumbnail 3 gives 33. This works because a strip has fewer than ten thumbnails.
            EXPECT_EQ(thumb->getTag(), 10 * t + j);
            EXPECT_EQ(thumb->getParent(), strip->getInnerContainer());
            EXPECT_EQ(thumb->displayedFile(), thumbName(t + 1, parts[t].middle, j + 1));
            EXPECT_EQ(thumb->getPosition(), Vec2(thumbX[j], 55)) << j;
        }

        zel::Sprite* item = g->item_sprites[t];
        EXPECT_FALSE(item->isVisible());
        EXPECT_EQ(item->displayedFile(), parts[t].first);
        EXPECT_EQ(item->getPosition(), parts[t].at);
        EXPECT_EQ(item->getLocalZOrder(), parts[t].z);
    }
    // The paper shares the box's z-order and is drawn over it because it was added later.
    const auto& kids = g->getChildren();
    const auto index = [&](const zel::Node* n) { return std::find(kids.begin(), kids.end(), n) - kids.begin(); };
    EXPECT_LT(index(g->item_sprites[0]), index(g->item_sprites[3]));

    EXPECT_EQ(g->tool_complete_fx->getFile(), "MV_ToolCompleteParticle.plist");
    EXPECT_EQ(g->tool_complete_fx->getPosition(), Vec2(512, 384));
    EXPECT_EQ(g->tool_complete_fx->getLocalZOrder(), 100);
    EXPECT_FALSE(g->tool_complete_fx->isActive());
    EXPECT_EQ(g->menu_holder->getPosition(), kMenuButton);
    EXPECT_EQ(g->done_holder->getPosition(), kDoneButton);
    EXPECT_EQ(g->menu_holder->getLocalZOrder(), 98);
    EXPECT_EQ(g->done_holder->getLocalZOrder(), 98);
    EXPECT_EQ(g->menu_button->displayedFile(), "Btn_Menu.png");
    EXPECT_EQ(g->done_button->displayedFile(), "Btn_Done.png");
    EXPECT_FLOAT_EQ(g->done_button->getScaleX(), 0) << "Done waits for the ribbon tool";
}

// ---- The tools --------------------------------------------------------------------------------

TEST_F(GiftTest, ToolsOpenStrictlyInOrderAndALaterToolDoesNothingBeforeItsTurn) {
    ASSERT_NE(open(), nullptr);
    // The first tool pulses for good until it is opened.
    EXPECT_GT(g->tool_icons[0]->getNumberOfRunningActions(), 0);
    s().advance(5.0);
    EXPECT_GT(g->tool_icons[0]->getNumberOfRunningActions(), 0);

    // In round t the tools below t are unlocked. Round 1 taps tools 1 to 4 in vain, then opens
    // tool 0 and picks its first thumbnail, which lights icon 1 and leaves 2 to 4 dim. It is the
    // choice that unlocks the next tool, not the opening.
    for (int t = 1; t < 5; ++t) {
        SCOPED_TRACE(t);
        // Every tool after the next one is still locked: tapping it changes nothing, not even a sound.
        const std::size_t taps = sounds("tap button.mp3");
        const int open = g->current_tool;
        for (int later = t; later < 5; ++later) {
            tapTool(later);
            EXPECT_EQ(g->current_tool, open) << "tool " << later;
            // Needed beside the current_tool check: in the first round current_tool is already 2,
            // so a wrongly opened tool 2 would pass that check and show itself only by its strip.
            EXPECT_FALSE(g->tool_strips[later]->isVisible()) << "tool " << later;
        }
        EXPECT_EQ(sounds("tap button.mp3"), taps);

        choose(t - 1, 0);
        // A failed assertion inside choose() does not leave this test, and the later rounds would
        // run with the wrong tool open.
        if (HasFatalFailure()) return;
        EXPECT_EQ(g->tool_icons[t]->getOpacity(), 255);
        for (int later = t + 1; later < 5; ++later) EXPECT_EQ(g->tool_icons[later]->getOpacity(), 150);

        // The open tool's icon is skipped: tapping it again neither sounds nor pulses.
        const std::size_t before = sounds("tap button.mp3");
        // A pulse lasts about 0.4 s, so after this wait the one from opening the tool is over. An
        // action still running after the tap below could then only be a new pulse.
        s().advance(0.5);
        tapTool(t - 1);
        EXPECT_EQ(sounds("tap button.mp3"), before);
        EXPECT_EQ(g->tool_icons[t - 1]->getNumberOfRunningActions(), 0);
    }
    EXPECT_FLOAT_EQ(g->tool_icons[0]->getScaleX(), 1.0f) << "the endless pulse gave way to one pulse, and ended";

    // The four rounds opened tools 0 to 3, and choosing in tool 3 unlocked this last one.
    choose(4, 2);
    EXPECT_TRUE(shown(4));
    for (int t = 0; t < 5; ++t) EXPECT_EQ(g->tool_icons[t]->getOpacity(), 255);
}

TEST_F(GiftTest, OpeningAToolShowsOnlyItsStripWithAPulseAndDoneAppearsWithTheRibbonTool) {
    ASSERT_NE(open(), nullptr);
    tap(kDoneButton);
    // Longer than the second Done takes to leave the table, so a press that wrongly counted would
    // have had its full effect by now.
    s().advance(1.5);
    EXPECT_EQ(isWhichLevel, 8) << "Done cannot be pressed before it shows";

    const std::size_t taps = sounds("tap button.mp3");
    // A plain tap, because tapTool() would add 0.05 s and shift the samples: the pulse is read at
    // its peak of 1.1 after 0.2 s and back at 1.0 after 0.4 s.
    tap(toolPoint(0));
    EXPECT_EQ(sounds("tap button.mp3"), taps + 1);
    s().advance(0.2);
    EXPECT_NEAR(g->tool_icons[0]->getScaleX(), 1.1f, 0.01f);
    s().advance(0.2);
    EXPECT_NEAR(g->tool_icons[0]->getScaleX(), 1.0f, 0.01f);
    for (int t = 0; t < 5; ++t) EXPECT_EQ(g->tool_strips[t]->isVisible(), t == 0) << t;
    EXPECT_FLOAT_EQ(g->done_button->getScaleX(), 0);

    tapThumb(1);
    tapTool(1);
    for (int t = 0; t < 5; ++t) EXPECT_EQ(g->tool_strips[t]->isVisible(), t == 1) << t;
    EXPECT_FLOAT_EQ(g->done_button->getScaleX(), 1.0f) << "visible once the ribbon tool is open, no ribbon chosen";
    EXPECT_FALSE(shown(1));
    tapTool(0);
    EXPECT_FLOAT_EQ(g->done_button->getScaleX(), 1.0f) << "and it stays";
}

// ---- Choosing the parts -----------------------------------------------------------------------

TEST_F(GiftTest, TheBoxChoiceDrivesTheRibbonAndPaperAndANewBoxStartsTheDecorationOver) {
    ASSERT_NE(open(), nullptr);
    // Choices count from 0 and images from 1, so thumbnail 2 stores box_choice 2 and shows image
    // 3. The ribbon and paper names below carry the same box number 3.
    choose(0, 2);
    EXPECT_EQ(g->box_choice, 2);
    EXPECT_EQ(image(0), "Gift_use_1_3.png");
    EXPECT_TRUE(shown(0));

    tapTool(1);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(g->thumbs[1][j]->displayedFile(), thumbName(2, 3, j + 1)) << j;
    tapThumb(3);
    EXPECT_EQ(image(1), "Gift_Box_3_Use_Ribbon_4.png");
    choose(2, 0);
    EXPECT_EQ(image(2), "Gift_use_3_1.png");
    tapTool(3);
    ASSERT_EQ(g->thumbs[3][3]->getTag(), 33);
    tapThumb(3);
    EXPECT_EQ(image(3), "Gift_Box_3_Use_Texture_4.png") << "tag 33: paper 4 of the current box";
    choose(4, 4);
    EXPECT_EQ(image(4), "Gift_Thumb_5_0_5.png");
    for (int part = 0; part < 5; ++part) EXPECT_TRUE(shown(part)) << part;

    // A new box: the decoration is gone, the tools stay open.
    choose(0, 4);
    // The box is replaced and shown while parts 1 to 4 are hidden. The icons stay lit, so the
    // tools need not be taken in order a second time.
    EXPECT_EQ(image(0), "Gift_use_1_5.png");
    EXPECT_TRUE(shown(0));
    for (int part = 1; part < 5; ++part) EXPECT_FALSE(shown(part)) << part;
    for (int t = 0; t < 5; ++t) EXPECT_EQ(g->tool_icons[t]->getOpacity(), 255) << t;

    tapTool(1);
    EXPECT_FALSE(shown(1)) << "hidden until a ribbon is chosen again";
    for (int j = 0; j < 5; ++j) EXPECT_EQ(g->thumbs[1][j]->displayedFile(), thumbName(2, 5, j + 1)) << j;
    tapThumb(0);
    EXPECT_TRUE(shown(1));
    EXPECT_EQ(image(1), "Gift_Box_5_Use_Ribbon_1.png");
    // Opens the paper tool without passing through tool 2, which is allowed after the first round.
    // With box 3 above, the box number equalled the tens digit of tag 33; box 5 shows that the
    // name follows the chosen box and not the tag.
    choose(3, 3);
    EXPECT_EQ(image(3), "Gift_Box_5_Use_Texture_4.png");
    EXPECT_FALSE(shown(2)) << "the sticker waits for its own tool";
}

TEST_F(GiftTest, EachChoiceSoundsBurstsOnThePartAndPraisesSevenTimesInTwelveInItsOwnOrder) {
    ASSERT_NE(open(), nullptr);
    choose(0, 0);
    tapTool(1);
    // Draw v of the shared generator chooses the praise: 1..7 in this order, 8..12 silence.
    const char* const praise[12] = {"perfect.mp3", "Vary_Good.mp3", "Well_Done.mp3", "amzing.mp3", "Excellent.mp3",
                                    "GOOD_JOB.mp3", "owsome.mp3", nullptr, nullptr, nullptr, nullptr, nullptr};
    const std::vector<std::string> all(praise, praise + 7);
    for (int v = 1; v <= 12; ++v) {
        SCOPED_TRACE(v);
        std::uint32_t seed = 0;
        // Looks for the smallest seed whose first draw from 1 to 12 is v. It relies on the game's
        // generator drawing in the same way as this probe, and on the praise being the first draw
        // after seeding.
        for (;; ++seed) {
            std::mt19937 probe(seed);
            if (std::uniform_int_distribution<int>(1, 12)(probe) == v) break;
        }
        zel::random::seed(seed);
        const int restarts = g->tool_complete_fx->restartCount();
        // The log's length before the tap marks where the records of this choice begin, so sounds
        // from earlier choices stay out of the comparison.
        const std::size_t from = s().log().records().size();
        // The remainder keeps the index between 0 and 4 and differs from one round to the next: v
        // 4 picks thumbnail 4, v 5 picks 0, v 12 picks 2.
        tapThumb(v % 5);
        std::vector<std::string> played;
        for (std::size_t i = from; i < s().log().records().size(); ++i) {
            const zel::LogRecord& r = s().log().records()[i];
            if (r.ev == "sound") played.push_back(r.str("file"));
        }
        std::vector<std::string> want{"tap button.mp3", "tool_particle.mp3"};
        if (praise[v - 1]) want.emplace_back(praise[v - 1]);
        // Comparing the whole list fixes the order, tap, burst, then praise, and also fails on an
        // extra sound, which is how the silent draws 8 to 12 are checked.
        EXPECT_EQ(played, want);
        EXPECT_EQ(g->tool_complete_fx->restartCount(), restarts + 1);
        EXPECT_EQ(g->tool_complete_fx->getPosition(), g->item_sprites[1]->getPosition());
    }
}

TEST_F(GiftTest, AThumbnailHeldWhileAnotherFingerSwitchesToolsDoesNotDressTheWrongPart) {
    ASSERT_NE(open(), nullptr);
    choose(0, 0);
    // Measured while the box strip is still open, since the finger goes down there before the
    // tools are switched.
    const zel::Rect held = game::Session::screenBox(g->thumbs[0][3]);
    auto* d = zel::Director::getInstance();
    // The touch handlers are called directly so that the press and the release can be separated.
    // They take view coordinates, hence the conversion, and the release must carry the same finger
    // number, 99.
    const Vec2 v = d->getOpenGLView()->designToView({held.getMidX(), held.getMidY()});
    d->handleTouchBegin(99, v.x, v.y);
    s().frames(1);
    tapTool(1);  // the other finger opens the ribbon strip over the held box thumbnail
    ASSERT_EQ(g->current_tool, 1);
    d->handleTouchEnd(99, v.x, v.y);
    s().frames(2);
    // Had the release been applied to the tool now open, thumbnail 3 would have shown ribbon 4.
    // With no ribbon chosen, tool 2 must also stay locked, which its dim icon confirms.
    EXPECT_FALSE(shown(1)) << "no ribbon was chosen";
    EXPECT_EQ(image(1), "Gift_Box_1_Use_Ribbon_1.png");
    EXPECT_EQ(image(0), "Gift_use_1_1.png") << "and the box stays the one chosen";
    EXPECT_EQ(g->tool_icons[2]->getOpacity(), 150);
}

// ---- Leaving: Done, the menu button, the back key ---------------------------------------------

TEST_F(GiftTest, DoneEndsTheStoryThroughTheClosingVideoToTheLevelMapAtTheGiftLevel) {
    ASSERT_NE(open(), nullptr);
    choose(0, 1);
    tapTool(1);
    tapThumb(2);
    s().advance(0.5);

    const std::size_t taps = sounds("tap button.mp3"), sparkles = sounds("tool_particle.mp3");
    tap(kDoneButton);
    const double pressed = s_time();
    // The level moves past the gift level at the press itself, a second before the scene changes,
    // and is back at 8 by the time the loading screen shows.
    EXPECT_EQ(isWhichLevel, 9);
    EXPECT_EQ(sounds("tap button.mp3"), taps + 1);
    EXPECT_EQ(sounds("tool_particle.mp3"), sparkles + 1) << "the falling stars' sound at once";
    zel::ParticleSystem* stars = g->hand->stars;
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->getPosition(), Vec2(384, 512));
    EXPECT_EQ(stars->restartCount(), 0);
    s().advance(0.1);
    EXPECT_NEAR(g->done_button->getScaleX(), 0.9f, 0.02f);
    s().advance(0.15);
    EXPECT_EQ(stars->restartCount(), 1) << "the stars fall 0.2 s later";
    EXPECT_NEAR(g->done_button->getScaleX(), 1.0f, 0.01f);

    // Stops two frames short of one second after the press. About 0.25 s has passed, so this
    // advances roughly 0.72 s; the next step crosses the mark, proving the change comes neither
    // early nor late.
    s().advance(1.0 - (s_time() - pressed) - 2.0 / 60);
    EXPECT_EQ(replaces("Video_View"), 0u);
    s().advance(2.0 / 60);
    const auto toVideo = asked("Video_View");
    ASSERT_EQ(toVideo.size(), 1u);
    EXPECT_NEAR(toVideo[0]->t - pressed, 1.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(toVideo[0]->str("transition"), "none");
    // The replacement is logged when it is asked for, and the new scene is looked at a frame
    // later. The old screen is gone after this, so nothing below uses g.
    s().frames(1);
    EXPECT_EQ(s().sceneClass(), "Video_View");
    EXPECT_EQ(Gift_Hint, nullptr) << "the screen took its hint hand with it";
    auto* video = dynamic_cast<Video_View*>(s().scene()->getChildren().front());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->player->getFileName(), "happy_zelvora.mp4");

    // The closing video plays to its end, then the ad loading screen and the map at the gift level.
    ASSERT_TRUE(runUntilShown("loading_add", 30));
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 1u);
    EXPECT_EQ(isWhichLevel, 8);
    ASSERT_TRUE(runUntilShown("Level_Screen", 8));
    zel::Node* giftPicture = s().findNode("LS_Level_8.png");
    ASSERT_NE(giftPicture, nullptr);
    // The picture in the middle of the screen at full opacity means the map has opened at the gift
    // level, not merely that the picture exists somewhere on it.
    EXPECT_EQ(giftPicture->getPosition(), Vec2(384, 512));
    EXPECT_EQ(giftPicture->getOpacity(), 255);
}

TEST_F(GiftTest, OnceDoneIsPressedTheOtherWaysOutCannotSendTheChildTwice) {
    ASSERT_NE(open(), nullptr);
    choose(0, 0);
    tapTool(1);
    // Without this wait the back key would be ignored for being too early, and the check below
    // would say nothing about Done having blocked it.
    s().advance(1.5);  // the back key answers from 2 s on
    tap(kDoneButton);
    // Counted after Done's own sound, so the three presses that follow must add none.
    const std::size_t taps = sounds("tap button.mp3");
    tap(kDoneButton);
    tap(kMenuButton);
    s().backKey();
    EXPECT_EQ(sounds("tap button.mp3"), taps);
    // Covers the full second Done needs as well as the 0.2 s of the menu button, so a second way
    // out would have been logged by now.
    s().advance(1.5);
    EXPECT_EQ(replaces("Video_View"), 1u) << "Done's alone";
    EXPECT_EQ(replaces("loading_add"), 0u);
    EXPECT_EQ(s().sceneClass(), "Video_View");
    EXPECT_EQ(s().log().find("video", "event", "PLAYING").back()->str("file"), "happy_zelvora.mp4");
}

TEST_F(GiftTest, TheMenuButtonAtTheGiftLevelGoesToTheStoryVideo) {
    ASSERT_NE(open(), nullptr);
    const std::size_t taps = sounds("tap button.mp3");
    tap(kMenuButton);
    const double pressed = s_time();
    EXPECT_EQ(sounds("tap button.mp3"), taps + 1);
    s().advance(0.1);
    EXPECT_NEAR(g->menu_button->getScaleX(), 0.9f, 0.02f);
    EXPECT_EQ(replaces("Video_View"), 0u);
    s().advance(0.15);
    const auto toVideo = asked("Video_View");
    ASSERT_EQ(toVideo.size(), 1u);
    EXPECT_NEAR(toVideo[0]->t - pressed, 0.2, 1.0 / 60 + 1e-6);
    EXPECT_EQ(toVideo[0]->str("transition"), "none");
    // Unlike Done, the menu button leaves the level number alone, and the video that plays is the
    // gift level's own story video.
    EXPECT_EQ(isWhichLevel, 8);
    EXPECT_EQ(s().sceneClass(), "Video_View");
    EXPECT_EQ(s().log().find("video", "event", "PLAYING").back()->str("file"), "Gift.mp4");
}

TEST_F(GiftTest, TheBackKeyFromTwoSecondsOnLeavesThroughTheAdLoadingScreen) {
    ASSERT_NE(open(), nullptr);
    choose(0, 3);
    // Makes sure the steps so far have not used up the two seconds; otherwise the early press
    // below would be a valid one and the test would prove nothing.
    ASSERT_LT(since(), 2.0 - 0.1);
    s().backKey();
    EXPECT_EQ(replaces("loading_add"), 0u) << "not before 2 s";
    // Advances to 2.05 s after creation, however long the steps before took: at 0.6 s, for
    // example, it runs 1.45 s.
    s().advance(2.0 - since() + 0.05);
    s().backKey();
    const auto toLoading = asked("loading_add");
    ASSERT_EQ(toLoading.size(), 1u);
    EXPECT_EQ(toLoading[0]->str("transition"), "fade");
    EXPECT_DOUBLE_EQ(toLoading[0]->number("duration"), 1.0);
    // Touches are switched off for the whole screen during the fade, and the table stops listening
    // to keys, so the second back key below cannot ask for another replacement.
    EXPECT_FALSE(zel::Director::getInstance()->getEventDispatcher()->isEnabled());
    EXPECT_FALSE(g->isKeyboardEnabled());
    s().backKey();
    EXPECT_EQ(replaces("loading_add"), 1u);
    ASSERT_TRUE(runUntilShown("Level_Screen", 8));
    EXPECT_EQ(isWhichLevel, 8);
    EXPECT_EQ(replaces("Video_View"), 0u) << "no story video on the way out";
}
