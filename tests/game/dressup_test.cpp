// Dress-up (story level 5): the screen as the level map opens it, the category strip and its
// lists, putting items on and taking them off (the lamp's animation pairs), completion by item
// numbers, the outfit and the makeup on a replay, the back key; and the tree's skeleton fields.
#include "harness.h"

#include "activities/dressup/dressupview.h"
#include "app/Hand_Indication.h"
#include "engine/random.h"
#include "engine/skeleton_node.h"
#include "menus/setting_panel.h"

#include <filesystem>
#include <fstream>
#include <string>

using testing_support::GameTest;
using testing_support::points::mapPicture;
using testing_support::points::videoSkip;
using zel::Rect;
using zel::Vec2;

class DressupTest : public GameTest {
protected:
    dressupview* open() {
        v = openStoryLevel<dressupview>(5);
        return v;
    }
    // From the level map showing level 5 (after leaving it): in again through its video.
    dressupview* reenter() {
        tap(mapPicture);
        if (!runUntilShown("Video_View", 3)) return nullptr;
        s().advance(0.5);
        tap(videoSkip);
        if (!runUntilShown("dressupview", 20)) return nullptr;
        v = dynamic_cast<dressupview*>(s().scene()->getChildren().front());
        return v;
    }

    void tapCentre(const zel::Node* node) {
        const Rect box = game::Session::screenBox(node);
        s().tap(box.getMidX(), box.getMidY());
    }
    // The category's button, and its list once it has scrolled into place.
    void showCategory(int c) {
        tapCentre(v->category_buttons[c]);
        s().advance(3.2);
    }
    // Puts on (or takes off) item j of category c the way a child does: the category's button if
    // its list is not shown, a flick towards the item's end of the list if it is scrolled away,
    // then the thumbnail.
    void pick(int c, int j) {
        if (v->selected_category != c || !v->item_lists[c]->isVisible()) showCategory(c);
        const Rect window = game::Session::screenBox(v->item_lists[c]);
        Rect thumb = game::Session::screenBox(v->thumbs[c][j]);
        if (!window.containsPoint({thumb.getMidX(), thumb.getMidY()})) {
            const bool upperHalf = v->thumbs[c][j]->getPositionY() > v->item_lists[c]->getInnerContainerSize().height / 2;
            s().drag(window.getMidX(), window.getMidY(), window.getMidX(),
                     window.getMidY() + (upperHalf ? -500.0f : 500.0f), 0.4);
            s().advance(2.5);
            thumb = game::Session::screenBox(v->thumbs[c][j]);
        }
        ASSERT_TRUE(window.containsPoint({thumb.getMidX(), thumb.getMidY()})) << "item " << j << " of " << c << " out of reach";
        s().tap(thumb.getMidX(), thumb.getMidY());
    }
    static bool lampShown(const zel::SkeletonAnimation* a, float scale = 1.0f) {
        return std::abs(a->getScaleX() - scale) < 1e-4f && std::abs(a->getScaleY() - scale) < 1e-4f;
    }
    // The pairs of lamps that are shown (scale above 0), as a string of their numbers.
    std::string shownPairs() const {
        std::string out;
        for (int k = 1; k <= dressupview::kLamps; ++k) {
            const bool a = v->diva_anim_a[k]->getScaleX() > 0, b = v->diva_anim_b[k]->getScaleX() > 0;
            EXPECT_EQ(a, b) << "lamp " << k << " shows half a pair";
            if (a) out += std::to_string(k) + " ";
        }
        return out;
    }
    std::size_t fallingStars() {
        std::size_t n = 0;
        for (zel::Node* node : s().allNodes()) n += node->displayedFile() == "fallingstar.plist";
        return n;
    }

    dressupview* v = nullptr;
};

// ---- The screen as built ----------------------------------------------------------------------

TEST_F(DressupTest, LevelFiveOpensFromTheMapWithTheDefaultOutfitAndLampPairOne) {
    ASSERT_TRUE(open());
    EXPECT_EQ(how_open, 2);
    ASSERT_NE(v->setting, nullptr);
    EXPECT_EQ(setting_DressUpArbic, v->setting);
    EXPECT_EQ(dressup_indication, v->indication);
    EXPECT_FLOAT_EQ(v->setting->minigameBtn->getPositionX(), 67 + 520);

    struct Worn {
        zel::Sprite* node;
        const char* name;
        const char* image;
        bool shown;
    };
    const Worn worn[] = {
        {v->dress, "Dress", "dressup_use_dress_1.png", true},    {v->hair, "Hair", "dressup_hair_default.png", true},
        {v->shoes, "Shoes", "dressup_use_shoes_1.png", false},   {v->necklace, "Necklash", "dressup_use_necklash_1.png", false},
        {v->earring, "Earring", "dressup_use_earring_1.png", false}, {v->bindi, "Bindi", "dressup_use_bindi_1.png", false},
        {v->bangles, "Bangles", "dressup_use_bangles_1.png", false}, {v->diva, "Diva", "dressup_use_diva_1.png", true},
    };
    for (const Worn& w : worn) {
        EXPECT_EQ(w.node->getName(), w.name);
        EXPECT_EQ(w.node->displayedFile(), w.image) << w.name;
        EXPECT_EQ(w.node->isVisible(), w.shown) << w.name;
    }
    EXPECT_EQ(v->diva->getScaleX(), 0);
    EXPECT_EQ(shownPairs(), "1 ");
    EXPECT_TRUE(lampShown(v->diva_anim_a[1]));
    EXPECT_EQ(v->diva_anim_b[3]->getPosition(), Vec2(350.09f, 641.83f));
    EXPECT_EQ(v->diva_anim_a[10]->skeletonFile(), "dressup_use_diva_anim_10.json");

    // What is drawn over what: the worn nodes in their order, the lamps among them, the hand over
    // the earrings and bindi, the bangles over the hand, the eyelashes over everything.
    std::vector<zel::Node*> order;
    zel::collectInDrawOrder(v->character_layer, order);
    auto place = [&](const zel::Node* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    const zel::Node* hand = s().findNode("dressup_char_hand.png");
    const std::vector<const zel::Node*> expected = {v->eyeball, v->shoes, v->dress, v->necklace, v->hair, v->diva,
                                                    v->diva_anim_a[1], v->diva_anim_b[10], v->earring, v->bindi,
                                                    hand, v->bangles, v->eyelash};
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_LT(place(expected[i - 1]), place(expected[i])) << "drawing order at " << i;

    // The dress list is shown, stacked from its top, and has scrolled to its bottom.
    for (int c = 1; c <= dressupview::kCategories; ++c) EXPECT_EQ(v->item_lists[c]->isVisible(), c == 1) << c;
    s().advance(3);
    EXPECT_FLOAT_EQ(v->item_lists[1]->getInnerContainerPosition().y, 0);
    EXPECT_FLOAT_EQ(v->thumbs[1][1]->getPositionY(), 1350);  // 10 × 150 − 150
    EXPECT_FLOAT_EQ(v->thumbs[1][2]->getPositionY(), 1175);
    EXPECT_FLOAT_EQ(v->thumbs[1][8]->getPositionY(), 125);
    EXPECT_FLOAT_EQ(v->category_buttons[8]->getPositionX(), 70 + 7 * 92);
    EXPECT_FLOAT_EQ(v->category_buttons[1]->getPositionY(), 70);
    EXPECT_EQ(v->thumbs[3][9]->getContentSize(), zel::Size(0, 0));  // blank slots
}

// ---- The strip and the lists ------------------------------------------------------------------

TEST_F(DressupTest, TheCategoryStripRaisesTheChosenButtonAndShowsItsListScrolledToTheBottom) {
    ASSERT_TRUE(open());
    s().log().clear();
    showCategory(5);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    EXPECT_EQ(v->selected_category, 5);
    EXPECT_FLOAT_EQ(v->category_buttons[5]->getPositionY(), 88);
    EXPECT_FLOAT_EQ(v->category_buttons[1]->getPositionY(), 70);
    EXPECT_TRUE(v->item_lists[5]->isVisible());
    EXPECT_FALSE(v->item_lists[1]->isVisible());
    EXPECT_EQ(v->item_lists[5]->getPosition(), Vec2(-5, 45));
    EXPECT_FLOAT_EQ(v->item_lists[5]->getInnerContainerPosition().y, 0);

    // The child scrolls up to the first shoes, then taps the shown category again: the list is
    // laid out and scrolls back down, the button stays raised by 18 only.
    pick(5, 1);
    pick(5, 1);  // on and off again, to leave the outfit as it was
    EXPECT_LT(v->item_lists[5]->getInnerContainerPosition().y, -1);
    s().log().clear();
    tapCentre(v->category_buttons[5]);
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
    EXPECT_FLOAT_EQ(v->category_buttons[5]->getPositionY(), 88);
    s().advance(3.2);
    EXPECT_FLOAT_EQ(v->item_lists[5]->getInnerContainerPosition().y, 0);
    EXPECT_TRUE(v->item_lists[5]->isVisible());
}

TEST_F(DressupTest, AThumbnailActsOnTheShownCategory) {
    ASSERT_TRUE(open());
    s().advance(3);
    showCategory(5);
    s().log().clear();
    pick(5, 6);
    EXPECT_TRUE(v->shoes->isVisible());
    EXPECT_EQ(v->shoes->displayedFile(), "dressup_use_shoes_6.png");
    EXPECT_EQ(Shoes, 6);
    EXPECT_EQ(v->tool_complete_fx->getPosition(), v->shoes->getPosition());
    EXPECT_EQ(v->tool_complete_fx->restartCount(), 1);
    EXPECT_EQ(sounds("tool_particle.mp3"), 1u);
    // The same spot on the next category's list is that category's item.
    const Rect spot = game::Session::screenBox(v->thumbs[5][6]);
    showCategory(2);
    s().tap(spot.getMidX(), spot.getMidY());
    EXPECT_EQ(v->last_tag, 206);
    EXPECT_EQ(Bangles, 6);
    EXPECT_TRUE(v->bangles->isVisible());
    EXPECT_EQ(v->shoes->displayedFile(), "dressup_use_shoes_6.png");
    EXPECT_EQ(v->dress->displayedFile(), "dressup_use_dress_1.png");
    // Another item replaces the worn one.
    pick(2, 7);
    EXPECT_EQ(v->bangles->displayedFile(), "dressup_use_bangles_7.png");
    EXPECT_FALSE(v->worn[2][6]);
    EXPECT_TRUE(v->worn[2][7]);
}

TEST_F(DressupTest, TakingAnItemOffRestoresTheDefaultOrHidesIt) {
    ASSERT_TRUE(open());
    struct Case {
        int category, item;
        zel::Sprite* dressupview::*node;
        const char* afterOff;  // image after taking it off, null: hidden
        int* global;
    };
    const Case cases[] = {
        {1, 6, &dressupview::dress, "dressup_use_dress_1.png", &Dress},
        {6, 7, &dressupview::hair, "dressup_hair_default.png", &Hair},
        {4, 8, &dressupview::necklace, nullptr, &Neclash},
        {8, 5, &dressupview::bindi, nullptr, &Tika},
    };
    for (const Case& c : cases) {
        zel::Sprite* node = v->*c.node;
        pick(c.category, c.item);
        EXPECT_TRUE(node->isVisible()) << c.category;
        EXPECT_EQ(*c.global, c.item) << c.category;
        s().log().clear();
        pick(c.category, c.item);
        EXPECT_EQ(sounds("tap button.mp3"), 1u) << c.category;
        EXPECT_EQ(sounds("tool_particle.mp3"), 0u) << c.category;
        EXPECT_EQ(*c.global, 0) << c.category;
        EXPECT_FALSE(v->worn[c.category][c.item]);
        EXPECT_EQ(node->isVisible(), c.afterOff != nullptr) << c.category;
        if (c.afterOff) {
            EXPECT_EQ(node->displayedFile(), c.afterOff) << c.category;
        }
        // Progress is never undone.
        EXPECT_TRUE(v->category_used[c.category]);
        EXPECT_TRUE(v->item_used[c.item]);
    }
}

TEST_F(DressupTest, LampFourShowsOnlyPairFourAndTakingItOffBringsPairOneBack) {
    ASSERT_TRUE(open());
    pick(7, 4);
    EXPECT_EQ(shownPairs(), "4 ");
    EXPECT_TRUE(lampShown(v->diva_anim_b[4]));
    EXPECT_EQ(v->diva->getScaleX(), 0);
    EXPECT_EQ(v->diva->displayedFile(), "dressup_use_diva_4.png");
    EXPECT_EQ(v->tool_complete_fx->getPosition(), v->diva->getPosition());
    EXPECT_EQ(Diva, 4);
    pick(7, 6);
    EXPECT_EQ(shownPairs(), "6 ");
    pick(7, 6);
    EXPECT_EQ(shownPairs(), "1 ");
    EXPECT_EQ(Diva, 0);
    pick(7, 1);
    pick(7, 1);  // taking lamp 1 off leaves pair 1, the lamp of the girl's own
    EXPECT_EQ(shownPairs(), "1 ");
}

// ---- Completion -------------------------------------------------------------------------------

TEST_F(DressupTest, CompletionNeedsItemNumbersOneToEightOnceAndTheBurstEveryCategory) {
    ASSERT_TRUE(open());
    // Item 1 of every category: the burst for all categories, but no completion.
    for (int c = 1; c <= dressupview::kCategories; ++c) pick(c, 1);
    EXPECT_TRUE(v->final_burst_done);
    EXPECT_EQ(v->final_fx->restartCount(), 1);
    s().advance(1);
    EXPECT_FALSE(v->completed);
    EXPECT_FALSE(v->setting->isOpen);
    EXPECT_EQ(fallingStars(), 0u);

    // Items 2 to 8 of the dress alone finish the level.
    for (int k = 2; k <= 8; ++k) {
        pick(1, k);
        if (k < 8) {
            EXPECT_FALSE(v->completed) << k;
        }
    }
    s().advance(0.25);
    EXPECT_TRUE(v->completed);
    EXPECT_EQ(fallingStars(), 1u);
    s().advance(2);
    EXPECT_TRUE(v->setting->isOpen);

    // The check keeps running and fires no more; nor does the burst.
    pick(3, 2);
    pick(3, 2);
    s().advance(1);
    EXPECT_EQ(fallingStars(), 1u);
    EXPECT_EQ(v->final_fx->restartCount(), 1);

    leaveThroughThePanel();
}

TEST_F(DressupTest, PraiseComesInTheLevelsOwnOrderForSevenOfFourteenDraws) {
    ASSERT_TRUE(open());
    const char* expected[15] = {nullptr, "perfect.mp3", "Vary_Good.mp3", "Well_Done.mp3", "amzing.mp3", "Excellent.mp3",
                                "GOOD_JOB.mp3", "owsome.mp3"};
    bool seen[15] = {};
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
        zel::random::seed(seed);
        const int value = zel::random::randomInt(1, 14);
        zel::random::seed(seed);
        s().log().clear();
        v->Appriciation();
        const auto played = s().log().find("sound");
        if (expected[value]) {
            ASSERT_EQ(played.size(), 1u) << "draw " << value;
            EXPECT_EQ(played[0]->str("file"), expected[value]) << "draw " << value;
        } else {
            EXPECT_TRUE(played.empty()) << "draw " << value;
        }
        seen[value] = true;
    }
    for (int k = 1; k <= 14; ++k) EXPECT_TRUE(seen[k]) << k;
}

// ---- Coming back ------------------------------------------------------------------------------

TEST_F(DressupTest, AReplayShowsTheStoredOutfitAndTheMakeupWithFreshProgress) {
    ASSERT_TRUE(open());
    pick(1, 3);
    pick(5, 7);
    pick(7, 5);
    s().backKey();  // the panel's exit popup
    s().advance(0.5);
    ASSERT_TRUE(s().tapNode("UP_ExitYes.png"));
    ASSERT_TRUE(runUntilShown("Level_Screen", 10));
    s().advance(1.1);
    // What level 4 leaves behind for this face; a hair style without dress-up art stays the
    // default rather than leaving her bald.
    EyeBall = 3;
    Blush = 2;
    EyeShadow = 6;
    EyeLash = 5;
    Lips = 4;
    Earing = 2;
    Hair = 9;
    ASSERT_TRUE(reenter());
    EXPECT_EQ(v->dress->displayedFile(), "dressup_use_dress_3.png");
    EXPECT_EQ(v->shoes->displayedFile(), "dressup_use_shoes_7.png");
    EXPECT_TRUE(v->shoes->isVisible());
    EXPECT_EQ(v->diva->displayedFile(), "dressup_use_diva_5.png");
    EXPECT_EQ(shownPairs(), "1 ");
    EXPECT_EQ(v->earring->displayedFile(), "dressup_use_earring_2.png");
    EXPECT_TRUE(v->earring->isVisible());
    EXPECT_EQ(v->hair->displayedFile(), "dressup_hair_default.png");
    EXPECT_EQ(v->eyeball->displayedFile(), "dressup_eyeball_3.png");
    EXPECT_EQ(v->blush->displayedFile(), "dressup_blush_2.png");
    EXPECT_EQ(v->eyeshadow->displayedFile(), "dressup_eyeshadow_6.png");
    EXPECT_EQ(v->eyelash->displayedFile(), "dressup_eyelash_5.png");
    EXPECT_EQ(v->lips->displayedFile(), "dresup_lips_4.png");
    for (zel::Sprite* part : {v->blush, v->eyeshadow, v->eyelash, v->lips}) EXPECT_TRUE(part->isVisible());
    for (int c = 1; c <= dressupview::kCategories; ++c) {
        EXPECT_FALSE(v->category_used[c]);
        for (int k = 1; k <= dressupview::kSlots; ++k) EXPECT_FALSE(v->worn[c][k]);
    }
    for (int k = 1; k <= dressupview::kSlots; ++k) EXPECT_FALSE(v->item_used[k]);
    // The stored dress counts as nothing worn: its thumbnail puts it on again.
    pick(1, 3);
    EXPECT_TRUE(v->worn[1][3]);
    EXPECT_EQ(Dress, 3);
}

TEST_F(DressupTest, WithoutMakeupOnlyTheEyesShow) {
    ASSERT_TRUE(open());
    EXPECT_TRUE(v->eyeball->isVisible());
    EXPECT_EQ(v->eyeball->displayedFile(), "dressup_eyeball_1.png");
    for (zel::Sprite* part : {v->blush, v->eyeshadow, v->eyelash, v->lips}) EXPECT_FALSE(part->isVisible());
}

TEST_F(DressupTest, TheBackKeyTurnsOnlyTheLayersOwnKeyHandlingOff) {
    ASSERT_TRUE(open());
    s().advance(2.1);
    EXPECT_TRUE(v->isKeyboardEnabled());
    s().backKey();
    EXPECT_FALSE(v->isKeyboardEnabled());
    EXPECT_EQ(s().sceneClass(), "dressupview");
    s().advance(0.5);
    EXPECT_TRUE(isExitPopupVisible);  // the panel answers the key
    s().backKey();                    // and closes its popup again
    s().advance(0.5);
    EXPECT_FALSE(isExitPopupVisible);
    leaveThroughThePanel(true);
}

// ---- The tree ---------------------------------------------------------------------------------

TEST_F(DressupTest, TheTreeShowsWhatASkeletonPlays) {
    boot();
    const std::filesystem::path lamp = dir_ / "lamp";
    std::filesystem::create_directories(lamp);
    std::ofstream(lamp / "l.json") << R"({"format": "zelvora-skeleton", "bones": [{"name": "root"}],
        "animations": {"Animation": {"duration": 2, "bones": {"root": {"rotate": [[0, 0], [2, 90]]}}}}})";
    std::ofstream(lamp / "l.atlas") << R"({"format": "zelvora-atlas", "pages": [{"image": "l.png", "width": 4,
        "height": 4, "regions": []}]})";
    zel::Assets::instance().addSearchPath(lamp);
    auto* sk = zel::SkeletonAnimation::createWithJsonFile("l.json", "l.atlas");
    s().scene()->addChild(sk);
    sk->setAnimation(0, "Animation", true);
    s().advance(2.5);
    const zel::LogRecord r = game::nodeRecord(sk);
    EXPECT_EQ(r.str("class"), "SkeletonAnimation");
    EXPECT_EQ(r.str("file"), "l.json");
    EXPECT_EQ(r.str("animation"), "Animation");
    EXPECT_TRUE(r.flag("loop"));
    EXPECT_NEAR(r.number("track_time"), 0.5, 1e-3);
    const zel::LogRecord sprite = game::nodeRecord(s().scene());
    EXPECT_FALSE(sprite.has("animation"));
}
