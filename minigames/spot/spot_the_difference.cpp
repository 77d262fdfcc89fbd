// Spot the difference: the scene contents, the shuffled order of pictures and the loading of one
// picture with its difference table. Touches, hints and the time bar are in spot_the_difference_play.cpp.
#include "minigames/spot/spot_the_difference.h"

#include "app/Hand_Indication.h"
#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/random.h"
#include "menus/setting_panel.h"

#include <string>
#include <utility>

using namespace zel;

ZELVORA_REGISTER_SCREEN(spot_the_difference)

namespace {

// Lower-copy position of each difference, by picture; the upper copy is 428 units higher.
constexpr float kDifferenceTable[spot_the_difference::kPictures][spot_the_difference::kDifferences][2] = {
    {{527, 466}, {25, 281}, {239, 328}, {315, 388}, {389, 138}, {709, 179}},
    {{666, 363}, {90, 224}, {18, 451}, {436, 144}, {359, 349}, {235, 201}},
    {{430, 139}, {456, 445}, {459, 266}, {460, 348}, {254, 356}, {39, 184}},
    {{443, 468}, {703, 387}, {250, 115}, {56, 400}, {590, 211}, {554, 396}},
    {{705, 409}, {125, 183}, {120, 416}, {102, 303}, {275, 158}, {710, 268}},
    {{68, 140}, {706, 370}, {181, 464}, {472, 343}, {96, 344}, {636, 180}},
    {{127, 443}, {659, 421}, {85, 274}, {253, 273}, {520, 471}, {674, 183}},
    {{449, 359}, {415, 159}, {606, 223}, {452, 475}, {685, 178}, {56, 487}},
    {{231, 145}, {31, 433}, {113, 450}, {692, 425}, {410, 362}, {572, 138}},
    {{147, 403}, {171, 192}, {349, 240}, {412, 483}, {65, 465}, {605, 411}},
    {{654, 266}, {19, 378}, {689, 459}, {392, 199}, {105, 158}, {538, 251}},
    {{733, 425}, {621, 129}, {43, 475}, {491, 177}, {310, 367}, {410, 258}},
    {{223, 235}, {735, 445}, {73, 460}, {685, 183}, {373, 474}, {415, 231}},
    {{642, 156}, {736, 292}, {189, 175}, {89, 235}, {262, 309}, {330, 442}},
    {{588, 120}, {46, 169}, {584, 390}, {716, 452}, {141, 311}, {698, 130}},
};

// Raw: the two copies are 428 units apart whatever the screen-fit factors.
constexpr float kUpperOffset = 428;

const char* const kFont = "LuckiestGuy_3.ttf";

// File names use the picture number from the shuffled order, not the level number; object files
// add the difference number 1 to 6.
std::string pictureFile(int p) { return "spot_use_bgUP_" + std::to_string(p) + ".png"; }
std::string upperObjectFile(int p, int i) { return "spot_level_obj_up_" + std::to_string(p) + "_" + std::to_string(i) + ".png"; }
std::string lowerObjectFile(int p, int i) { return "spot_level_obj_down_" + std::to_string(p) + "_" + std::to_string(i) + ".png"; }

// In the pictures where the differences are objects missing from the upper copy.
bool upperCopyLacksObjects(int p) { return p == 11 || p == 14; }

// The label becomes a child of the parent, and the returned pointer is kept just to change its
// text later. The colour is widened to four channels with full alpha.
Label* makeLabel(Node* parent, const std::string& text, float size, Color3B colour, Vec2 at) {
    Label* label = Label::createWithTTF(text, kFont, size);
    label->setTextColor({colour.r, colour.g, colour.b, 255});
    label->setPosition(at);
    parent->addChild(label);
    return label;
}

} // namespace

Scene* spot_the_difference::createScene() { return game::createScreenScene<spot_the_difference>(); }

spot_the_difference::~spot_the_difference() {
    // The next picture's screen is made before this one goes, and it has registered itself by then.
    if (Quorvane::rewardListener() == this) Quorvane::removeQuorvaneRewardListener();
}

bool spot_the_difference::init() {
    if (!ScreenLayer::init()) return false;
    setPraise(game::kPraise7);
    setDisappointment(game::kWrong4);

    // There is a single current listener, so this takes over from the screen that registered
    // before. The destructor compares the listener with this object for the same reason.
    Quorvane::setQuorvaneRewardListener(this);
    hintsLeft = 1;
    how_open = 2;
    panel_ = game::attachPanel(this, panelClaim_, setting_spot, {.z = 1010, .parkMinigameButton = true});
    hand_ = game::attachHand(this, handClaim_, Hand_spot, 1000);

    // Only the first level shuffles. Later levels read the order left in the global
    // Puzzle_Sequence, so that no picture repeats within the fifteen. The sequence counts from 1
    // and the list from 0: if the list begins with 7, Puzzle_Sequence[1] is 7 and level 1 shows
    // picture 7.
    if (which_level_start == 1) {
        generate_random(kPictures, 1);
        const std::vector<int>& order = randomLists[1];
        for (int k = 1; k <= kPictures; ++k) {
            Puzzle_Sequence[k] = order[static_cast<std::size_t>(k - 1)];
            logDebug("Puzzle_Sequence[" + std::to_string(k) + "] = " + std::to_string(Puzzle_Sequence[k]));
        }
    }

    // Must come before panel_entry and change_view, which use the sprites, labels and bar made
    // here without checking for null.
    buildScene();

    // The back key belongs to the panel; the layer keeps no handler of its own.
    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = false});
    panel_entry();
    change_view();
    // update is where an earned reward becomes a hint; without this call the flag set by
    // onUserEarnedReward would stay unread on this screen.
    scheduleUpdate();
    return true;
}

void spot_the_difference::buildScene() {
    const float fx = game::fitX(), fy = game::fitY();
    const Size win = Director::getInstance()->getWinSize();

    background = createSprite(this, "spot_bg_back.png", {win.width / 2, win.height / 2}, fx, fy, 0);
    // Their images come with the picture (change_view).
    auto copy = [&](float y) {
        Sprite* picture = Sprite::create();
        picture->setPosition(win.width / 2, y * fy);
        picture->setScale(fx, fy);
        addChild(picture);
        return picture;
    };
    upperPicture = copy(726);
    lowerPicture = copy(298);
    // Above the top edge until panel_entry slides it in.
    topPanel = createSprite(this, "spot_upar_panal.png", {win.width / 2, 1500 * fy}, fx, fy, 0);

    hintBtn = createSprite(this, "spot_panal_back_1.png", {72 * fx, 983 * fy}, fx, fy, 0);
    counterBack = createSprite(this, "spot_panal_back_2.png", {580 * fx, 985 * fy}, fx, fy, 0);

    foundLabel = makeLabel(this, "0       6", 50, {135, 43, 23}, {577 * fx, 978 * fy});
    levelLabel = makeLabel(this, "Level : " + std::to_string(which_level_start), 40, {223, 222, 179}, {323 * fx, 992 * fy});
    hintLabel = makeLabel(this, std::to_string(hintsLeft), 50, {135, 43, 23}, {101 * fx, 976 * fy});

    for (int i = 0; i < kDifferences; ++i) {
        upperObjects[static_cast<std::size_t>(i)] = createSprite(this, "spot_ring.png", {0, 0}, fx, fy, 0);
        // Marked as found until change_view assigns the numbers 1 to 6, so no object can be tapped
        // or hinted before a picture is loaded. The ring image is a placeholder that change_view
        // replaces.
        upperObjects[static_cast<std::size_t>(i)]->setTag(kFoundTag);
    }
    for (int i = 0; i < kDifferences; ++i) {
        lowerObjects[static_cast<std::size_t>(i)] = createSprite(this, "spot_ring.png", {0, 0}, fx, fy, 0);
        lowerObjects[static_cast<std::size_t>(i)]->setTag(kFoundTag);
    }

    // The two boxes have to cover the two copies: onTouchBegan uses them to tell a wrong tap in a
    // picture from a tap elsewhere on the screen. Order -1 puts them under the background at 0.
    pictureAreas[0] = createSprite(this, "dance_use_1_1.png", {387 * fx, 727 * fy}, 1.35f * fx, 0.59f * fy, -1);
    pictureAreas[1] = createSprite(this, "dance_use_1_1.png", {387 * fx, 296 * fy}, 1.35f * fx, 0.59f * fy, -1);

    for (auto& p : clickParticles) {
        p = ParticleSystem::create("Click.plist");
        p->setScale(fx, fy);
        // Stopped at once so that nothing plays when the scene opens; find_item moves the pair to
        // a found difference and restarts it.
        p->stopSystem();
        addChild(p);
    }
    for (auto& r : hintRings) {
        r = ParticleSystem::create("ColorRing.plist");
        r->setScale(0.5f * fx, 0.5f * fy);
        r->setPosition(win.width / 2, win.height / 2);
        r->stopSystem();
        addChild(r);
    }

    timeBarBack = createSprite(this, "spot_progress_back.png", {324 * fx, 957 * fy}, fx, fy, 0);
    timeBar = ProgressTimer::create(Sprite::create("spot_progress_fill_img.png"));
    timeBar->setType(ProgressTimer::Type::BAR);
    // Midpoint x 0 with a change rate of 1 along x and 0 along y makes the bar fill from its left
    // edge at full height.
    timeBar->setMidpoint({0, 0});
    timeBar->setBarChangeRate({1, 0});
    timeBar->setPosition(324 * fx, 957 * fy);
    timeBar->setScale(fx, fy);
    timeBar->setPercentage(5);
    addChild(timeBar);
    timeMarker = createSprite(this, "spot_progress_img.png", {184 * fx, 958 * fy}, fx, fy, 0);

    // Scale 0 hides the cross until a miss scales it up, and its order of 30 draws it over the
    // pictures and the rings.
    wrongMark = createSprite(this, "Level_Wrong.png", {0, 0}, 0, 0, 30);
}

// ---- The order of pictures --------------------------------------------------------------------

void spot_the_difference::generate_random(int n, int list) {
    std::vector<int>& values = randomLists[list];
    // The list stays in the map between calls, so it is emptied first; otherwise a second shuffle
    // would append to the old one.
    values.clear();
    for (int v = 1; v <= n; ++v) values.push_back(v);
    random::csrand(random::timeSeed());
    // Position k swaps with one of the n - k places from k onwards, so the list stays a
    // permutation. With n = 4, a remainder of 2 at k = 0 turns 1 2 3 4 into 3 2 1 4, and the next
    // swap can no longer touch the 3. The last place has no partner left, hence the bound, and for
    // n of 0 or 1 the loop does not run.
    for (int k = 0; k + 1 < n; ++k) {
        const int r = random::crand() % (n - k);
        if (r != 0) std::swap(values[static_cast<std::size_t>(k)], values[static_cast<std::size_t>(k + r)]);
    }
}

// ---- Opening ----------------------------------------------------------------------------------

void spot_the_difference::panel_entry() {
    const float fy = game::fitY();
    const Size win = Director::getInstance()->getWinSize();
    // The easing overshoots by about a tenth of the way. With a fit factor of 1 the panel travels
    // 523 units down from 1500, dips to about 925 and settles at 977.
    topPanel->runAction(EaseBackOut::create(MoveTo::create(0.5f, {win.width / 2, 977 * fy})));
    // The delay matters beyond the animation: init calls change_view after this method, and until
    // then every object is tagged as found, so an immediate hint would find nothing to show.
    scheduleOnce([this](float) { show_hint_for_first_time(); }, 1.0f, "show_hint_for_first_time");
}

// This opening hint is free: it goes to showHintAt directly and leaves hintsLeft alone. If the
// first difference has already been found by then, the next one is shown.
void spot_the_difference::show_hint_for_first_time() {
    AudioEngine::instance().playEffect("spot_view.mp3", false, 1.0f, 0.0f, 1.0f);
    showHintAt(firstUnfound());
}

// ---- Loading a picture ------------------------------------------------------------------------

void spot_the_difference::change_view() {
    const float fx = game::fitX(), fy = game::fitY(), avg = game::fitAverage();
    int p = 0;
    // The range check protects the 1-based index into Puzzle_Sequence. For another level p stays
    // 0, which has no row in the difference table.
    if (which_level_start >= 1 && which_level_start <= kPictures)
        p = Puzzle_Sequence[which_level_start];
    else
        logDebug("spot_the_difference: no picture for level " + std::to_string(which_level_start));

    // Both copies show the same image. The differences come from the object sprites laid over
    // them, which have separate files for the upper and the lower copy.
    upperPicture->setTexture(pictureFile(p));
    lowerPicture->setTexture(pictureFile(p));
    foundLabel->setString("0  6");
    foundLabel->runAction(Repeat::create(
        Sequence::create({ScaleTo::create(0.2f, 1.1f * avg), ScaleTo::create(0.2f, avg)}), 2));
    levelLabel->setString("Level : " + std::to_string(which_level_start));

    for (int i = 1; i <= kDifferences; ++i) {
        Sprite* upper = upperObjects[static_cast<std::size_t>(i - 1)];
        Sprite* lower = lowerObjects[static_cast<std::size_t>(i - 1)];
        upper->setVisible(true);
        lower->setVisible(true);
        upper->setTexture(upperObjectFile(p, i));
        lower->setTexture(lowerObjectFile(p, i));
        // The tag is what makes an object tappable: onTouchBegan accepts object i only while its
        // tag equals i, and firstUnfound treats every tag except kFoundTag as still open.
        upper->setTag(i);
        lower->setTag(i);
    }

    foundCount = 0;
    set_dummy_for_level(p);

    // Here the upper object is hidden and given the lower copy's image. It keeps its position and
    // tag, so it can still be tapped, and the Show in find_item then makes the missing object
    // appear in the upper copy as well.
    if (upperCopyLacksObjects(p)) {
        for (int i = 1; i <= kDifferences; ++i) {
            Sprite* upper = upperObjects[static_cast<std::size_t>(i - 1)];
            upper->setVisible(false);
            upper->setTexture(lowerObjectFile(p, i));
        }
    }

    // The target and the visible bar must start equal, because incress_progress_bar animates from
    // the target and never reads the bar. The marker goes back to its starting point for the same
    // reason: it moves by relative steps.
    barTarget_ = 5;
    timeBar->setPercentage(barTarget_);
    timeMarker->setPosition(184 * fx, 958 * fy);
    schedule([this](float) { incress_progress_bar(); }, 1.0f, Node::REPEAT_FOREVER, 2.0f, "incress_progress_bar");
    scheduleOnce([this](float) { Touch_Enable(); }, 4.0f, "Touch_Enable");
}

void spot_the_difference::set_dummy_for_level(int p) {
    const float fx = game::fitX(), fy = game::fitY();
    if (p >= 1 && p <= kPictures) {
        for (int i = 0; i < kDifferences; ++i) {
            // Pictures count from 1 and rows from 0. Difference 1 of picture 1 puts the lower
            // object at 527, 466 before scaling, and the loop below derives the upper object from
            // the scaled result.
            const float* at = kDifferenceTable[p - 1][i];
            lowerObjects[static_cast<std::size_t>(i)]->setPosition(at[0] * fx, at[1] * fy);
        }
    }
    // Runs for every p, after the lower objects are placed, since it copies their positions.
    for (int i = 0; i < kDifferences; ++i)
        upperObjects[static_cast<std::size_t>(i)]->setPosition(lowerObjects[static_cast<std::size_t>(i)]->getPosition() +
                                                               Vec2(0, kUpperOffset));
}
