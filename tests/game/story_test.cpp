// The whole story in one run, as a child plays it: from a new install through the level map, each
// level's video and all eight levels played to their ends by touches, to the closing video and the
// level map at the gift level; then a new process on the same store finds every level unlocked.
// Everything is found in the tree the way a child finds it on the screen — by the picture it shows
// and where it is drawn — never through a screen's members.
#include "harness.h"

#include "activities/crackers/Crackers_View.h"
#include "activities/makeup/MackUpView.h"
#include "engine/render_texture.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text_field.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using testing_support::GameTest;
namespace points = testing_support::points;
using zel::Rect;
using zel::Vec2;

namespace {

// The video each level's map picture opens, index = level − 1.
constexpr std::array<const char*, game::kStoryLevels> kLevelVideos{
    "Shopping.mp4", "Greeting_Card.mp4", "Makeover.mp4", "Makeover.mp4",
    "Makeover.mp4", "Rangoli.mp4",       "Firecrackers_view.mp4", "Gift.mp4",
};
// The panel tags the pulse that calls the child to its menu button.
constexpr int kMenuPulseTag = 7001;

std::string levelPicture(int k) { return "LS_Level_" + std::to_string(k) + ".png"; }
std::string levelKey(int k) { return "Level_" + std::to_string(k) + "_open"; }

Vec2 centreOf(const zel::Node* n) {
    const Rect r = game::Session::screenBox(n);
    return {r.getMidX(), r.getMidY()};
}
bool onScreen(Vec2 p) { return p.x > 0 && p.x < 768 && p.y > 0 && p.y < 1024; }
// Drawn: the node and every node above it visible.
bool shown(const zel::Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

} // namespace

class WholeStoryTest : public GameTest {
protected:
    // Every node showing `file`, in drawing order.
    std::vector<zel::Node*> showing(const std::string& file) {
        std::vector<zel::Node*> out;
        for (zel::Node* n : session_->allNodes())
            if (n->displayedFile() == file) out.push_back(n);
        return out;
    }
    // The k-th (from 1) drawn node showing `file` whose middle is on the screen, from the left.
    zel::Node* seen(const std::string& file, int k = 1) {
        std::vector<zel::Node*> found;
        for (zel::Node* n : showing(file))
            if (shown(n) && onScreen(centreOf(n))) found.push_back(n);
        std::stable_sort(found.begin(), found.end(), [](auto* a, auto* b) { return centreOf(a).x < centreOf(b).x; });
        return k >= 1 && k <= static_cast<int>(found.size()) ? found[static_cast<std::size_t>(k - 1)] : nullptr;
    }
    void tapCentre(const zel::Node* n) { tap(centreOf(n)); }
    void press(Vec2 p) { s().press(p.x, p.y); }
    void move(Vec2 p) { s().move(p.x, p.y); }
    void release(Vec2 p) { s().release(p.x, p.y); }
    void drag(Vec2 from, Vec2 to, double seconds) { s().drag(from.x, from.y, to.x, to.y, seconds); }

    // The level has recognised its end: the panel has opened and its menu button pulses.
    bool panelCallsForTheMenu() {
        for (zel::Node* n : showing("Btn_Menu.png"))
            if (n->getActionByTag(kMenuPulseTag)) return true;
        return false;
    }

    // On the map with level k in the middle: its picture, then its video, skipped. True once the
    // level's activity is on screen.
    bool enterLevel(int k) {
        zel::Node* picture = s().findNode(levelPicture(k));
        if (!picture) {
            ADD_FAILURE() << "no picture of level " << k;
            return false;
        }
        EXPECT_EQ(picture->getPosition(), Vec2(384, 512)) << "level " << k << " in the middle of the map";
        EXPECT_EQ(picture->getOpacity(), 255) << "level " << k << " unlocked by entering the one before";
        if (k < game::kStoryLevels) {
            EXPECT_FALSE(store().getBoolForKey(levelKey(k + 1))) << "level " << k + 1 << " locked before level " << k;
            EXPECT_EQ(s().findNode(levelPicture(k + 1))->getOpacity(), 160);
        }
        const std::size_t videos = s().log().count("video", "file", kLevelVideos[static_cast<std::size_t>(k - 1)]);
        tap(points::mapPicture);
        EXPECT_EQ(isWhichLevel, k);
        EXPECT_TRUE(store().getBoolForKey(levelKey(k + 1))) << "entering level " << k << " unlocks the next at once";
        if (!runUntilShown("Video_View", 3)) {
            ADD_FAILURE() << "level " << k << ": no story video";
            return false;
        }
        EXPECT_EQ(s().log().count("video", "file", kLevelVideos[static_cast<std::size_t>(k - 1)]), videos + 1) << k;
        s().advance(0.5);
        tap(points::videoSkip);
        const std::string activity(game::storyActivity(k));
        if (!runUntilShown(activity, 20)) {
            ADD_FAILURE() << "level " << k << ": " << activity << " never shown, running " << s().sceneClass();
            return false;
        }
        return true;
    }
    // Back on the map after level k: the next level's picture into the middle.
    void flipToTheNextLevel(int k) {
        EXPECT_EQ(isWhichLevel, k);
        s().advance(1.1);
        tap(points::mapNext);
        s().advance(1.0);
    }

    void playLevel(int k) {
        switch (k) {
        case 1: playSupermarket(); break;
        case 2: playCard(); break;
        case 3: playSpa(); break;
        case 4: playMakeup(); break;
        case 5: playDressup(); break;
        case 6: playRangoli(); break;
        case 7: playCrackers(); break;
        case 8: playGift(); break;
        default: ADD_FAILURE() << "no level " << k;
        }
    }

    // ---- Level 1: each item the bubble asks for, from the shelf into the basket ------------
    void playSupermarket() {
        // The speech bubble is the drawn one of the two; the other is the basket's invisible mouth.
        zel::Node* bubble = nullptr;
        for (zel::Node* n : showing("SM_popup.png"))
            if (n->getOpacity() == 255) bubble = n;
        ASSERT_NE(bubble, nullptr);
        int delivered = 0;
        for (int i = 0; i < 120 * 10 && !panelCallsForTheMenu(); ++i) {
            s().advance(0.1);
            if (bubble->getScaleX() < 0.99f) continue;  // not open: nothing asked for yet
            std::string wanted;
            for (zel::Node* n : bubble->getChildren())
                if (n->displayedFile().rfind("SM_Obj_", 0) == 0) wanted = n->displayedFile();
            if (wanted.empty()) continue;
            zel::Node* item = nullptr;
            for (zel::Node* n : showing(wanted))
                if (n->getParent() != bubble) item = n;
            ASSERT_NE(item, nullptr) << wanted;
            ASSERT_TRUE(onScreen(centreOf(item))) << wanted << " is not on the shelf in view";
            zel::Node* shelf = item->getParent();
            zel::Node* basket = seen("SuperMarket_basket_front.png");  // not the parked stand-in for a dragged item
            ASSERT_NE(basket, nullptr) << "the girl with her basket is not in the aisle";
            drag(centreOf(item), centreOf(basket), 0.2);
            ASSERT_NE(item->getParent(), shelf) << wanted << " did not go into the basket (delivery " << delivered + 1 << ")";
            ++delivered;
        }
        EXPECT_EQ(delivered, 18) << "six items from each of three aisles";
        ASSERT_TRUE(panelCallsForTheMenu()) << "the shopping never ended";
        int thanks = 0;
        for (zel::Node* n : s().allNodes())
            if (const std::string* text = n->displayedText(); text && *text == "Thank you!!") ++thanks;
        EXPECT_EQ(thanks, 1);
        s().advance(2.0);
    }

    // ---- Level 2: a card, a name typed on the keyboard, the keyboard closed ---------------
    void playCard() {
        s().advance(1.1);
        zel::Node* thumb = seen("card_thumb_4.png");
        ASSERT_NE(thumb, nullptr);
        tapCentre(thumb);
        EXPECT_NE(s().findNode("card_use_4.png", 1, true), nullptr) << "the card shows design 4";
        zel::ui::TextField* field = nullptr;
        for (zel::Node* n : s().allNodes())
            if (auto* f = dynamic_cast<zel::ui::TextField*>(n)) field = f;
        ASSERT_NE(field, nullptr);
        tapCentre(field);
        auto& keyboard = zel::ui::TextInput::instance();
        ASSERT_EQ(keyboard.focused(), field) << "a tap on the name opens the keyboard";
        for (const char* ch : {"D", "i", "y", "a"}) keyboard.insertText(ch);
        EXPECT_EQ(field->getString(), "Diya");
        keyboard.closeIme();
        s().advance(2.5);
        ASSERT_TRUE(panelCallsForTheMenu()) << "closing the keyboard ends the card";
    }

    // ---- Level 3: the fourteen steps of the spa, tool after tool from the bar --------------
    // The k-th (from the left) picture `file` lying on the tool bar.
    zel::Node* onTheBar(const std::string& file, int k = 1) {
        const Rect bar = game::Session::screenBox(s().findNode("Makeup_tool_panel2.png"));
        std::vector<zel::Node*> found;
        for (zel::Node* n : showing(file))
            if (shown(n) && bar.containsPoint(centreOf(n))) found.push_back(n);
        std::stable_sort(found.begin(), found.end(), [](auto* a, auto* b) { return centreOf(a).x < centreOf(b).x; });
        return k <= static_cast<int>(found.size()) ? found[static_cast<std::size_t>(k - 1)] : nullptr;
    }
    // Takes a tool from the bar; the right one of two overlapping is taken by its right edge.
    void take(const std::string& file, int k = 1) {
        zel::Node* tool = onTheBar(file, k);
        ASSERT_NE(tool, nullptr) << file << " " << k << " is not on the bar";
        const Rect r = game::Session::screenBox(tool);
        press(k == 2 ? Vec2{r.getMaxX() - 8, r.getMidY()} : Vec2{r.getMidX(), r.getMidY()});
    }
    void letGo() {
        release({700, 300});
        s().advance(0.4);
    }
    void nextSpaPage() {
        const auto arrows = showing("Makeup_next2.png");
        ASSERT_FALSE(arrows.empty());
        zel::Node* next = *std::max_element(arrows.begin(), arrows.end(), [](auto* a, auto* b) { return centreOf(a).x < centreOf(b).x; });
        tapCentre(next);
        s().advance(1.0);
    }
    // Rows of strokes over the face, the tool's stamp `stampOffset` above the finger.
    void brushFace(float stampOffset) {
        bool leftToRight = true;
        for (float y = 360; y <= 740; y += 40) {
            for (int k = 0; k <= 20; ++k) {
                const float x = leftToRight ? 260.0f + 16.0f * static_cast<float>(k) : 580.0f - 16.0f * static_cast<float>(k);
                move({x, y - stampOffset});
            }
            leftToRight = !leftToRight;
        }
    }
    void holdShower(Vec2 onFace) {
        take("Panal_shower.png");
        move(onFace);
        s().frames(129);
        letGo();
    }
    void towelTheDrops() {
        take("Panal_towel.png");
        for (zel::Node* drop : showing("Water_Drop.png")) move(centreOf(drop) - Vec2(0, 80));
        letGo();
    }
    void playSpa() {
        s().advance(1.1);
        // Page 1: soap, shower, towel.
        take("SV_Shoppnl.png");
        brushFace(16);
        letGo();
        holdShower({533, 520});
        towelTheDrops();
        // Page 2: the face mask from its bowl, shower, towel.
        nextSpaPage();
        take("Panal_Pink_mask.png");
        brushFace(136);
        letGo();
        holdShower({483, 490});
        towelTheDrops();
        // Page 3: cucumber slices on the eyes, the pimples popped and cleaned.
        nextSpaPage();
        std::vector<Vec2> pimples;
        for (zel::Node* p : showing("Character_pimpal.png")) pimples.push_back(centreOf(p));
        EXPECT_EQ(pimples.size(), 6u);
        take("SV_kakakdi_thumb.png", 1);
        move({323, 554});
        letGo();
        take("SV_kakakdi_thumb.png", 2);
        move({505, 559});
        letGo();
        take("SV_PimpleRemover.png");
        for (Vec2 p : pimples) move(p + Vec2(180, -30));
        letGo();
        take("SV_panalstick.png");
        for (Vec2 p : pimples) move(p + Vec2(70, -50));
        letGo();
        s().advance(3.0);
        // Page 4: eye masks, the eyebrows plucked, the nose strip.
        nextSpaPage();
        take("Panal_EyeMask_L.png", 1);
        move({323, 484});
        letGo();
        take("Panal_EyeMask_L.png", 2);
        move({506, 484});
        letGo();
        std::vector<Vec2> hairs;
        for (int i = 1; i <= 6; ++i)
            for (zel::Node* h : showing("IEyeBro_Cut_L" + std::to_string(i) + ".png")) hairs.push_back(centreOf(h));
        EXPECT_EQ(hairs.size(), 12u);
        take("Panal_Eyebro_Cliper.png");
        for (Vec2 hair : hairs) {
            move(hair + Vec2(130, -10));
            s().advance(0.15);
        }
        letGo();
        take("Panal_Nosethamb.png");
        move({403, 524});
        letGo();
        s().advance(3.0);
        // Page 5: steamer and spray, each held five seconds.
        nextSpaPage();
        take("SV_stemer_thamb.png");
        move({400, 600});
        s().advance(5.1);
        letGo();
        EXPECT_FALSE(panelCallsForTheMenu()) << "the spray is still to come";
        take("SV_sprey.png");
        move({420, 640});
        s().advance(5.1);
        letGo();
        ASSERT_TRUE(panelCallsForTheMenu()) << "the treatment never ended";
        s().advance(2.0);
    }

    // ---- Level 4: one style of each of the ten categories from the sliding strip ----------
    zel::Node* makeupThumb(int c, int n) {
        for (zel::Node* node : showing(MackUpView::thumbFile(c, n)))
            if (node->getTag() == MackUpView::thumbTag(c, n)) return node;
        return nullptr;
    }
    void playMakeup() {
        s().advance(2.1);  // the strip has slid in
        constexpr float kBarY = 30;  // below the thumbnails: a finger here drags the strip
        for (int c = 0; c < MackUpView::kCategories; ++c) {
            EXPECT_FALSE(panelCallsForTheMenu()) << "before category " << c;
            zel::Node* thumb = makeupThumb(c, c + 1);
            ASSERT_NE(thumb, nullptr) << c;
            for (int i = 0; i < 40; ++i) {
                const Rect box = game::Session::screenBox(thumb);
                if (box.getMinX() >= 10 && box.getMaxX() <= 758) break;
                const float d = std::clamp(384 - box.getMidX(), -600.0f, 600.0f);
                const float from = d < 0 ? 700 : 68;
                s().drag(from, kBarY, from + d, kBarY, 1.0);
            }
            ASSERT_TRUE(onScreen(centreOf(thumb))) << "category " << c << " never came into view";
            tapCentre(thumb);
        }
        s().advance(2.0);
        ASSERT_TRUE(panelCallsForTheMenu()) << "the makeup never ended";
    }

    // ---- Level 5: every dress of the list put on in turn --------------------------------
    void playDressup() {
        s().advance(1.1);
        zel::Node* dresses = seen("panelimage_1.png");
        ASSERT_NE(dresses, nullptr);
        tapCentre(dresses);
        s().advance(3.2);
        for (int j = 1; j <= 8; ++j) {
            EXPECT_FALSE(panelCallsForTheMenu()) << "before dress " << j;
            const auto found = showing("dressup_panel_dress_" + std::to_string(j) + ".png");
            ASSERT_EQ(found.size(), 1u) << j;
            zel::Node* thumb = found.front();
            zel::Node* list = thumb->getParent();
            while (list && !dynamic_cast<zel::ui::ScrollView*>(list)) list = list->getParent();
            ASSERT_TRUE(list && shown(list)) << "the dress list is not shown";
            const Rect window = game::Session::screenBox(list);
            if (!window.containsPoint(centreOf(thumb))) {
                const bool below = centreOf(thumb).y < window.getMidY();
                drag({window.getMidX(), window.getMidY()}, {window.getMidX(), window.getMidY() + (below ? 500.0f : -500.0f)}, 0.4);
                s().advance(2.5);
            }
            ASSERT_TRUE(window.containsPoint(centreOf(thumb))) << "dress " << j << " out of reach";
            tapCentre(thumb);
            EXPECT_NE(s().findNode("dressup_use_dress_" + std::to_string(j) + ".png", 1, true), nullptr) << "dress " << j << " worn";
            s().advance(0.5);
        }
        s().advance(2.0);
        ASSERT_TRUE(panelCallsForTheMenu()) << "the dressing up never ended";
    }

    // ---- Level 6: a stroke of colour, then out through the panel --------------------------
    void playRangoli() {
        s().advance(1.1);
        zel::Node* pen = seen("icon_2.png");
        ASSERT_NE(pen, nullptr);
        tapCentre(pen);
        s().advance(1.1);
        drag({200, 600}, {500, 600}, 0.3);
        std::size_t painted = 0;
        for (zel::Node* n : s().allNodes())
            if (auto* canvas = dynamic_cast<zel::RenderTexture*>(n)) painted += canvas->getDrawCount();
        EXPECT_GT(painted, 0u) << "the stroke left colour";
        s().advance(1.0);
        ASSERT_TRUE(s().tapNode("Btn_setting.png"));
        s().advance(1.0);
    }

    // ---- Level 7: the four crackers, each lit at the lamp and touched to its fuse ---------
    // Where the finger goes for the sparkler's burning tip to reach `target`: the sparkler hangs
    // below and left of the finger, its tip where the stick has burnt down to.
    Vec2 fingerFor(Vec2 target) {
        zel::Node* sparkler = s().findNode("Fuljhadi_Crackers.json");
        zel::Node* tip = nullptr;
        for (zel::Node* n : sparkler->getChildren())
            if (n->displayedFile() == "Icon-29.png") tip = n;
        const Vec2 offset = sparkler->convertToWorldSpace(tip->getPosition()) -
                            sparkler->getParent()->convertToWorldSpace(sparkler->getPosition());
        Vec2 f = target - offset + Vec2(160, 70);
        f.y = std::max(f.y, 2.0f);
        return f;
    }
    // The cracker buttons are back in their row, still.
    bool buttonsBack() {
        for (int n = 1; n <= 4; ++n) {
            zel::Node* b = s().findNode("btnCracker" + std::to_string(n) + ".png");
            if (!b || !onScreen(centreOf(b)) || b->getNumberOfRunningActions() > 0) return false;
        }
        return true;
    }
    void playCrackers() {
        s().advance(1.1);
        const char* const bangs[] = {"Bommsound.mp3", "Chakedi.mp3", "Tree_firecracker.mp3", "Rocket_Cracker.mp3"};
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE("cracker " + std::to_string(n));
            for (int i = 0; i < 15 * 10 && !buttonsBack(); ++i) s().advance(0.1);
            ASSERT_TRUE(buttonsBack());
            tapCentre(s().findNode("btnCracker" + std::to_string(n) + ".png"));
            s().advance(3.4);  // the sparkler slides in
            Vec2 finger = fingerFor(Crackers_View::kFlame);
            drag({600, 500}, finger, 0.5);
            s().advance(0.6);
            const Vec2 from = finger;
            finger = fingerFor(Crackers_View::fusePosition(n));
            const std::size_t bangsBefore = sounds(bangs[n - 1]);
            drag(from, finger, 0.5);
            for (int i = 0; i < 15 * 10 && !buttonsBack(); ++i) s().advance(0.1);
            EXPECT_EQ(sounds(bangs[n - 1]), bangsBefore + 1) << "cracker " << n << " went off";
        }
        for (int i = 0; i < 15 * 10 && !buttonsBack(); ++i) s().advance(0.1);
        ASSERT_TRUE(s().tapNode("Btn_setting.png"));
        s().advance(1.0);
    }

    // ---- Level 8: a part from each of the five tools in turn, then Done -----------------
    void playGift() {
        s().advance(1.1);
        zel::Node* done = s().findNode("Btn_Done.png");
        ASSERT_NE(done, nullptr);
        auto doneDrawn = [&] { return shown(done) && game::Session::screenBox(done).size.width > 0; };
        for (int t = 1; t <= 5; ++t) {
            SCOPED_TRACE("tool " + std::to_string(t));
            zel::Node* tool = seen("Gift_Tool_" + std::to_string(t) + ".png");
            ASSERT_NE(tool, nullptr);
            EXPECT_EQ(doneDrawn(), t > 2) << "Done appears once the ribbon tool has been opened";
            tapCentre(tool);
            s().advance(0.5);
            const std::string prefix = "Gift_Thumb_" + std::to_string(t) + "_";
            std::vector<zel::Node*> thumbs;
            for (zel::Node* n : s().allNodes())
                if (dynamic_cast<zel::ui::Button*>(n) && n->displayedFile().rfind(prefix, 0) == 0 && shown(n) && onScreen(centreOf(n)))
                    thumbs.push_back(n);
            ASSERT_FALSE(thumbs.empty()) << "the strip of tool " << t << " did not open";
            tapCentre(thumbs[std::min<std::size_t>(2, thumbs.size() - 1)]);
            s().advance(0.5);
        }
        ASSERT_TRUE(doneDrawn());
        tapCentre(done);
        EXPECT_EQ(isWhichLevel, 9);
    }
};

TEST_F(WholeStoryTest, FromANewInstallEveryLevelToItsEndThroughTheClosingVideoAndAfterARestartAllStillOpen) {
    boot();
    walkToTheMap(1.1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(s().findNode(levelPicture(1))->getOpacity(), 255);
    for (int k = 2; k <= game::kStoryLevels; ++k) {
        EXPECT_FALSE(store().getBoolForKey(levelKey(k))) << k;
        EXPECT_EQ(s().findNode(levelPicture(k))->getOpacity(), 160) << k;
    }

    for (int k = 1; k <= game::kStoryLevels; ++k) {
        SCOPED_TRACE("level " + std::to_string(k) + ", " + std::string(game::storyActivity(k)));
        if (k > 1) flipToTheNextLevel(k - 1);
        ASSERT_TRUE(enterLevel(k));
        playLevel(k);
        ASSERT_FALSE(HasFatalFailure());
        if (k < game::kStoryLevels) {
            leaveThroughThePanel();
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(s().findNode(levelPicture(k + 1))->getOpacity(), 255) << "level " << k + 1 << " open on the map";
        }
    }

    // Done: the closing video plays to its end, then the ad loading screen and the map at level 8.
    ASSERT_TRUE(runUntilShown("Video_View", 3));
    EXPECT_EQ(s().log().count("video", "file", "happy_zelvora.mp4"), 1u);
    const std::size_t completed = s().log().count("video", "event", "COMPLETED");
    ASSERT_TRUE(runUntilShown("loading_add", 30));
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), completed + 1) << "the closing video was watched to its end";
    ASSERT_TRUE(runUntilShown("Level_Screen", 8));
    EXPECT_EQ(isWhichLevel, 8);
    EXPECT_EQ(s().findNode(levelPicture(8))->getPosition(), Vec2(384, 512));
    for (int k = 1; k <= game::kStoryLevels; ++k) EXPECT_EQ(s().findNode(levelPicture(k))->getOpacity(), 255) << k;

    // A new process on the same store: the map opens at level 1 with every level open, and the
    // last one can be entered again.
    boot();
    walkToTheMap(1.1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(isWhichLevel, 1);
    EXPECT_EQ(s().findNode(levelPicture(1))->getPosition(), Vec2(384, 512));
    for (int k = 1; k <= game::kStoryLevels; ++k) {
        EXPECT_TRUE(store().getBoolForKey(levelKey(k))) << k;
        EXPECT_EQ(s().findNode(levelPicture(k))->getOpacity(), 255) << k;
    }
    for (int k = 1; k < game::kStoryLevels; ++k) {
        tap(points::mapNext);
        s().advance(1.0);
    }
    EXPECT_EQ(s().findNode(levelPicture(8))->getPosition(), Vec2(384, 512));
    const std::size_t giftVideos = s().log().count("video", "file", "Gift.mp4");
    tap(points::mapPicture);
    EXPECT_EQ(isWhichLevel, 8);
    ASSERT_TRUE(runUntilShown("Video_View", 3));
    EXPECT_EQ(s().log().count("video", "file", "Gift.mp4"), giftVideos + 1);
}
