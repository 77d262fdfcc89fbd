// Dress-up: building the girl, her face and the lamps, the category strip and the item lists;
// putting items on and taking them off; the completion check and the back key.
#include "activities/dressup/dressupview.h"

#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/event_log.h"

#include <cmath>
#include <cstdio>

using namespace zel;

// Lets the child dress a girl by choosing a category from a strip and then an item from that
// category's list. init creates the girl, the worn nodes, the item names and the lists in that
// order, since each step uses what the earlier ones made. The buttons share onButtonClick, which
// decodes the tag, opens a list or puts the item on or off, and records the result both in this
// screen's flags and in a global per category that a later visit reads back. Separately, a timer
// watches which item numbers have been used and ends the level once.
ZELVORA_REGISTER_SCREEN(dressupview)

namespace {

// ---- The Part's tables ------------------------------------------------------------------------

struct CategoryLayout {
    const char* thumbFormat;  // %d = item number
    const char* wornFormat;
    Vec2 position;            // of the worn node in character_layer, authored
    const char* nodeName;
    const char* defaultImage;  // shown at creation until an item is worn
    // Dress, hair and lamp start visible, the other categories stay hidden until an item is worn.
    bool shownAtStart;
};

// Index = category − 1.
const CategoryLayout kCategory[dressupview::kCategories] = {
    {"dressup_panel_dress_%d.png", "dressup_use_dress_%d.png", {410.99f, 548.98f}, "Dress", "dressup_use_dress_1.png", true},
    {"dressup_panel_bangles_%d.png", "dressup_use_bangles_%d.png", {376.05f, 691.75f}, "Bangles", "dressup_use_bangles_1.png", false},
    {"MV_Earing_Thumb_%d.png", "dressup_use_earring_%d.png", {406, 852.48f}, "Earring", "dressup_use_earring_1.png", false},
    {"MV_Neclash_Thumb_%d.png", "dressup_use_necklash_%d.png", {413.98f, 763.63f}, "Necklash", "dressup_use_necklash_1.png", false},
    {"dressup_panel_shoes_%d.png", "dressup_use_shoes_%d.png", {403, 195.56f}, "Shoes", "dressup_use_shoes_1.png", false},
    {"MV_Hair_Thumb_%d.png", "dressup_use_hair_%d.png", {407.99f, 861.47f}, "Hair", "dressup_hair_default.png", true},
    {"dressup_panel_diva_%d.png", "dressup_use_diva_%d.png", {303.17f, 732.68f}, "Diva", "dressup_use_diva_1.png", true},
    {"MV_Thumb_Tika_%d.png", "dressup_use_bindi_%d.png", {409.99f, 902.4f}, "Bindi", "dressup_use_bindi_1.png", false},
};

// Lamp k at index k − 1: where its two animations stand, authored.
const Vec2 kLampA[dressupview::kLamps] = {{177.37f, 742.66f}, {177.37f, 742.66f}, {197.34f, 743.66f}, {188.35f, 743.66f},
                                         {198.34f, 740.66f}, {196.34f, 729.68f}, {198.34f, 743.66f}, {204.33f, 743.66f},
                                         {207.32f, 742.66f}, {186.36f, 743.66f}};
const Vec2 kLampB[dressupview::kLamps] = {{334.12f, 638.83f}, {334.12f, 638.83f}, {350.09f, 641.83f}, {339.11f, 641.83f},
                                         {353.08f, 637.83f}, {353.08f, 627.85f}, {355.08f, 640.83f}, {359.07f, 638.83f},
                                         {362.07f, 638.83f}, {344.1f, 639.83f}};
// Lamps 9 and 10 are drawn larger than the others in their files.
constexpr float kLampNineFactor = 0.6f, kLampTenFactor = 0.9f;

// The made-up face: where each part sits, its image before level 4's choice, and its format.
struct FacePart {
    const char* defaultImage;
    const char* format;
    Vec2 position;
    int z;
};
const FacePart kEyeball{"dressup_eyeball_1.png", "dressup_eyeball_%d.png", {409.99f, 884.43f}, 0};
const FacePart kBlush{"dressup_blush_8.png", "dressup_blush_%d.png", {409.99f, 858.47f}, 0};
const FacePart kEyeshadow{"dressup_eyeshadow_7.png", "dressup_eyeshadow_%d.png", {407.99f, 893.41f}, 0};
// The rest of character_layer is at z 0, so z 4 keeps the lashes on top of the eyeshadow, and of
// the hair, which is created later.
const FacePart kEyelash{"dressup_eyelash_1.png", "dressup_eyelash_%d.png", {409.99f, 886.42f}, 4};
const FacePart kLips{"dresup_lips_1.png", "dresup_lips_%d.png", {408.99f, 841.5f}, 0};

// The face and worn parts are children of this layer, so their authored places are relative to
// this point.
const Vec2 kCharacterLayerAt{0, 15};  // unscaled
const Vec2 kCharacter{410, 550};
const Vec2 kPanelAt{73, 593};
constexpr float kMinigameButtonShift = 520;  // unscaled, to the right of the panel's own place
constexpr float kCategoryRestY = 70;
constexpr int kCategoryFirstX = 70;
constexpr float kRaise = 18;               // unscaled
constexpr float kStripExtraHeight = 50;
const Vec2 kListAt{10, 45};                // unscaled, in the panel
const Vec2 kShoesListAt{-5, 45};
const Vec2 kBindiListAt{25, 45};
constexpr float kListHeight = 735;
constexpr float kThumbGap = 25;
constexpr float kScrollSeconds = 3.0f;
const Vec2 kEffectsAt{512, 384};
const Vec2 kStarsFrom{384, 1024};
constexpr float kCheckEvery = 0.2f;

// The praise of this level, in its own order: seven sounds among fourteen draws.
const char* const kPraiseSounds[] = {"perfect.mp3", "Vary_Good.mp3", "Well_Done.mp3", "amzing.mp3",
                                     "Excellent.mp3", "GOOD_JOB.mp3", "owsome.mp3"};
const game::FeedbackTable kDressupPraise{14, kPraiseSounds, 7};

Vec2 fitted(Vec2 authored) { return {authored.x * game::fitX(), authored.y * game::fitY()}; }

// The format must hold exactly one %d: "dressup_use_hair_%d.png" with 3 gives
// "dressup_use_hair_3.png". A result longer than 95 characters would be cut, not overrun the
// buffer.
std::string formatted(const char* format, int n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

void playEffect(const char* file) { AudioEngine::instance().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

} // namespace

Scene* dressupview::createScene() { return game::createScreenScene<dressupview>(); }

// Returns a reference, so the same call reads the choice when the nodes are built and stores it
// when an item is put on; 0 means nothing is worn. A number without a case of its own ends up at
// Tika, so pass only valid categories.
int& dressupview::chosenGlobal(int category) {
    switch (category) {
    case DRESS: return Dress;
    case BANGLES: return Bangles;
    case EARRING: return Earing;
    case NECKLACE: return Neclash;
    case SHOES: return Shoes;
    case HAIR: return Hair;
    case LAMP: return Diva;
    default: return Tika;
    }
}

// Unlike chosenGlobal, an unknown category gives null here. The callers use the result without a
// test, so they must pass a valid category, and only after buildWornNodes has run.
Sprite* dressupview::wornNode(int category) const {
    switch (category) {
    case DRESS: return dress;
    case BANGLES: return bangles;
    case EARRING: return earring;
    case NECKLACE: return necklace;
    case SHOES: return shoes;
    case HAIR: return hair;
    case LAMP: return diva;
    case BINDI: return bindi;
    default: return nullptr;
    }
}

// ---- Building ---------------------------------------------------------------------------------

bool dressupview::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();
    setPraise(kDressupPraise);

    how_open = 2;
    setting = game::attachPanel(this, panelClaim_, setting_DressUpArbic, {.z = 1000});
    // The panel's shortcut would sit on the girl's hair at its usual place.
    if (setting && setting->minigameBtn)
        setting->minigameBtn->setPositionX(setting->minigameBtn->getPositionX() + kMinigameButtonShift);
    indication = game::attachHand(this, handClaim_, dressup_indication, 100);

    createSprite(this, "dressup_bg.png", fitted({384, 512}), fx, fy, 0);
    // Added before the panel, so the panel is drawn over the girl where the two overlap.
    character_layer = Layer::create();
    character_layer->setPosition(kCharacterLayerAt);
    addChild(character_layer);

    buildFace();
    buildWornNodes();

    panel = createSprite(this, "dressup_panel.png", fitted(kPanelAt), fx, fy, 0);
    // Must come before buildLists, which reads both the counts and the thumbnail names. Every slot
    // is counted but only the first kNamedItems get names: row 6, item 3 becomes
    // MV_Hair_Thumb_3.png in the list and dressup_use_hair_3.png on the girl.
    for (int c = 1; c <= kCategories; ++c) {
        item_count[c] = kSlots;
        for (int k = 1; k <= kNamedItems; ++k) {
            thumb_names[c][k] = formatted(kCategory[c - 1].thumbFormat, k);
            part_names[c][k] = formatted(kCategory[c - 1].wornFormat, k);
        }
    }
    buildLists();
    layOutShownList();

    tool_complete_fx = ParticleSystem::create("MV_ToolCompleteParticle.plist");
    final_fx = ParticleSystem::create("finalparticle.plist");
    // Both effects are created once and kept stopped; resetSystem starts them again, the first for
    // each item put on, the second for the single final burst.
    for (ParticleSystem* fx_ : {tool_complete_fx, final_fx}) {
        fx_->setPosition(fitted(kEffectsAt));
        fx_->setScale(fx, fy);
        fx_->stopSystem();
        addChild(fx_, 100);
    }

    // Completion is polled, not called from the pick, so the panel opens up to about 0.2 s after
    // the deciding item.
    schedule([this](float) { CheckViewDone(); }, kCheckEvery, "CheckViewDone");
    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = true});
    return true;
}

void dressupview::buildFace() {
    const float fx = game::fitX(), fy = game::fitY();
    createSprite(character_layer, "dressup_character.png", fitted(kCharacter), fx, fy, 0);
    // The eyes are always there; the rest of level 4's makeup shows only where the child chose it.
    auto part = [&](const FacePart& p, int chosen, bool alwaysShown) {
        // A choice of 0 means none was made. With Blush at 3 the part shows dressup_blush_3.png;
        // with 0 it keeps its default picture and stays hidden. The eyeball is shown in both
        // cases, falling back to its default.
        Sprite* s = createSprite(character_layer, p.defaultImage, fitted(p.position), fx, fy, p.z);
        if (chosen > 0) s->setTexture(formatted(p.format, chosen));
        s->setVisible(alwaysShown || chosen > 0);
        return s;
    };
    eyeball = part(kEyeball, EyeBall, true);
    blush = part(kBlush, Blush, false);
    eyeshadow = part(kEyeshadow, EyeShadow, false);
    eyelash = part(kEyelash, EyeLash, false);
    lips = part(kLips, Lips, false);
}

void dressupview::buildWornNodes() {
    const float fx = game::fitX(), fy = game::fitY();
    auto make = [&](int c) {
        const CategoryLayout& layout = kCategory[c - 1];
        Sprite* s = createSprite(character_layer, layout.defaultImage, fitted(layout.position), fx, fy, 0);
        s->setName(layout.nodeName);
        s->setVisible(layout.shownAtStart);
        // An outfit chosen on an earlier visit (or the makeup level's jewellery and hair) shows
        // again. Items without art (numbers past 8) leave the default rather than a bare spot.
        const int chosen = chosenGlobal(c);
        if (chosen >= 1 && chosen <= kNamedItems) {
            s->setTexture(formatted(layout.wornFormat, chosen));
            s->setVisible(true);
        }
        return s;
    };
    // The order from here down is the drawing order, as these nodes share z 0. The dress covers
    // the tops of the shoes, the hand comes after the lamps so that it lies over them, and the
    // bangles come last to lie over the hand.
    shoes = make(SHOES);
    dress = make(DRESS);
    necklace = make(NECKLACE);
    hair = make(HAIR);
    diva = make(LAMP);
    // The lamp the child sees is a pair of animations, so this sprite is kept at scale 0. It still
    // carries the position at which changeTexture plays its effect.
    diva->setScale(0);
    buildLamps();
    earring = make(EARRING);
    bindi = make(BINDI);
    createSprite(character_layer, "dressup_char_hand.png", fitted(kCharacter), fx, fy, 0);
    bangles = make(BANGLES);
}

// Loads the same skeleton twice for each lamp, one copy for each of its two places. The arrays are
// used from index 1, the tables from 0: lamp 3 loads dressup_use_diva_anim_3 and stands at
// kLampA[2] and kLampB[2].
void dressupview::buildLamps() {
    for (int k = 1; k <= kLamps; ++k) {
        const std::string stem = "dressup_use_diva_anim_" + std::to_string(k);
        for (SkeletonAnimation** slot : {&diva_anim_a[k], &diva_anim_b[k]}) {
            SkeletonAnimation* anim = SkeletonAnimation::createWithJsonFile(stem + ".json", stem + ".atlas");
            anim->setToSetupPose();
            anim->clearTracks();
            anim->setAnimation(0, "Animation", true);
            // Scale, not visibility, is the on and off switch for lamps; showLampPair and
            // hideLampPair rely on it.
            anim->setScale(0);
            character_layer->addChild(anim, 0);
            *slot = anim;
        }
    }
    // Pair 1 is also the lamp takeOff returns to.
    showLampPair(1);
    for (int k = 1; k <= kLamps; ++k) {
        diva_anim_a[k]->setPosition(fitted(kLampA[k - 1]));
        diva_anim_b[k]->setPosition(fitted(kLampB[k - 1]));
    }
}

void dressupview::showLampPair(int k, float factor) {
    if (k < 1 || k > kLamps) return;
    diva_anim_a[k]->setScale(game::fitAverage() * factor);
    diva_anim_b[k]->setScale(game::fitAverage() * factor);
}

void dressupview::hideLampPair(int k) {
    if (k < 1 || k > kLamps) return;
    diva_anim_a[k]->setScale(0);
    diva_anim_b[k]->setScale(0);
}

// Needs the panel to exist, because the lists become its children and are placed in its space. All
// lists are built hidden; layOutShownList later reveals one.
void dressupview::buildLists() {
    const float fx = game::fitX(), fy = game::fitY(), avg = game::fitAverage();
    category_strip = ui::ScrollView::create();
    category_strip->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    category_strip->setScale(avg);
    category_strip->setPosition(0, 0);
    category_strip->setScrollBarOpacity(0);
    addChild(category_strip);

    auto listen = [this](ui::Button* b) {
        b->addTouchEventListener([this](Ref* sender, ui::TouchEventType type) { onButtonClick(sender, type); });
    };
    int x = kCategoryFirstX;
    for (int c = 1; c <= kCategories; ++c) {
        ui::Button* button = ui::Button::create("panelimage_" + std::to_string(c) + ".png");
        button->setPosition(static_cast<float>(x), kCategoryRestY * fy);
        button->setScale(fx, fy);
        category_strip->addChild(button);
        button->setEnabled(true);
        button->setTag(c);
        listen(button);
        // Buttons are set side by side by the width of their own art, cut to whole units. With art
        // 120 wide they stand at 70, 190 and 310.
        x = static_cast<int>(static_cast<float>(x) + button->getContentSize().width);
        // Remembered so that show_panel can put a raised button down again.
        category_rest_y[c] = kCategoryRestY * fy;
        category_buttons[c] = button;

        ui::ScrollView* list = ui::ScrollView::create();
        list->setDirection(ui::ScrollView::Direction::VERTICAL);
        list->setScale(avg);
        list->setBounceEnabled(true);
        list->setTouchEnabled(true);
        list->setVisible(false);
        list->setScrollBarOpacity(0);
        panel->addChild(list, 2);
        list->setPosition(c == SHOES ? kShoesListAt : c == BINDI ? kBindiListAt : kListAt);
        item_lists[c] = list;

        for (int j = 1; j <= item_count[c]; ++j) {
            // Slots without a name stay blank: no image, nothing to touch.
            ui::Button* thumb = ui::Button::create(thumb_names[c][j]);
            thumb->setEnabled(true);
            // The category and slot are packed into one number. Item tags must stay above
            // kCategories, since onButtonClick takes anything up to that for a category button.
            thumb->setTag(kThumbTagStep * c + j);
            thumb->setScale(avg);
            listen(thumb);
            list->addChild(thumb, 3);
            thumbs[c][j] = thumb;
        }
        const Size first = thumbs[c][1]->getContentSize();
        // The first thumbnail stands for them all: its width is the list's width, and its height
        // times the number of slots is the length that can be scrolled.
        list->setInnerContainerSize(Size(first.width, first.height * static_cast<float>(item_count[c])));
        list->setContentSize(Size(first.width, kListHeight));
    }
    const Size button1 = category_buttons[1]->getContentSize();
    category_strip->setContentSize(Size(768, button1.height + kStripExtraHeight));
    category_strip->setInnerContainerSize(Size(kCategories * button1.width, button1.height));
}

// Shows and arranges the list of selected_category, so that must be set first. It hides no other
// list; show_panel does this beforehand.
void dressupview::layOutShownList() {
    const int c = selected_category;
    ui::ScrollView* list = item_lists[c];
    list->setVisible(true);
    const float fy = game::fitY();
    // Slots are filled from the top down, each step being the thumbnail's own height plus the gap.
    // In a container 1500 high with thumbnails of 150, and fy = 1, the first stands at 1350 and
    // the second at 1350 − 175 = 1175.
    float h = list->getInnerContainerSize().height - thumbs[c][1]->getContentSize().height;
    for (int j = 1; j <= item_count[c]; ++j) {
        h = std::trunc(h);
        thumbs[c][j]->setPosition(list->getContentSize().width * 0.5f, h * fy);
        h -= thumbs[c][j]->getContentSize().height + kThumbGap;
    }
    list->scrollToBottom(kScrollSeconds, true);
}

// ---- Choosing ---------------------------------------------------------------------------------

void dressupview::onButtonClick(Ref* sender, ui::TouchEventType type) {
    if (type != ui::TouchEventType::ENDED) return;
    auto* button = dynamic_cast<Node*>(sender);
    if (!button) return;
    last_tag = button->getTag();
    // An item tag leaves the category as it was: the thumbnails on view belong to the list opened
    // last.
    if (last_tag >= 1 && last_tag <= kCategories) selected_category = last_tag;
    // A remainder of 0 stands for the last slot. Were the step 10, tag 34 would be slot 4 of
    // category 3, and tag 40 its slot 10.
    last_item = last_tag % kThumbTagStep == 0 ? kSlots : last_tag % kThumbTagStep;
    // Returns at once for item tags, and a category press is finished after it, so the code below
    // handles items only.
    show_panel();
    if (last_tag <= kCategories) return;

    const int c = selected_category, k = last_item;
    if (k < 1 || k > item_count[c]) return;
    // A second tap on the worn item takes it off. The progress flags item_used and category_used
    // are left set, so undressing never undoes progress.
    if (worn[c][k]) {
        Tap_Sound();
        worn[c][k] = false;
        takeOff(c, k);
        chosenGlobal(c) = 0;
        return;
    }
    // One item per category: the old flag is cleared before the new one is set. The old picture
    // needs no removal because changeTexture replaces it on the same node.
    for (int j = 1; j <= item_count[c]; ++j) worn[c][j] = false;
    playEffect("tool_particle.mp3");
    worn[c][k] = true;
    changeTexture(k);
    chosenGlobal(c) = k;
    category_used[c] = true;
    bool everyCategory = true;
    for (int i = 1; i <= kCategories; ++i) everyCategory = everyCategory && category_used[i];
    // The burst marks a first item worn in every category and plays once. It is independent of the
    // level's end, which CheckViewDone decides by item numbers.
    if (everyCategory && !final_burst_done) {
        final_burst_done = true;
        final_fx->resetSystem();
    }
}

// Dress and hair go back to their default pictures, so the girl is never without them; the lamp
// goes back to pair 1, and other categories are just hidden. Taking off lamp 1 hides and shows the
// same pair, so it stays in her hand.
void dressupview::takeOff(int category, int item) {
    switch (category) {
    case DRESS: dress->setTexture(kCategory[DRESS - 1].defaultImage); break;
    case HAIR: hair->setTexture(kCategory[HAIR - 1].defaultImage); break;
    case LAMP:
        hideLampPair(item);
        showLampPair(1);
        break;
    default: wornNode(category)->setVisible(false); break;
    }
}

void dressupview::show_panel() {
    if (last_tag < 1 || last_tag > kCategories) return;
    if (category_buttons[last_tag]->getNumberOfRunningActions() > 0) return;
    Tap_Sound();
    for (int c = 1; c <= kCategories; ++c) {
        // Every button returns to its rest height before one is raised. Without this, pressing the
        // same category twice would lift it by 18 each time.
        item_lists[c]->setVisible(false);
        category_buttons[c]->stopAllActions();
        category_buttons[c]->setPositionY(category_rest_y[c]);
    }
    ui::Button* pressed = category_buttons[last_tag];
    pressed->setPositionY(pressed->getPositionY() + kRaise);
    layOutShownList();
}

void dressupview::changeTexture(int item) {
    // Indexed by item number alone, whatever the category: dress 3 and hair 3 set the same flag.
    item_used[item] = true;
    Appriciation();
    Sprite* node = wornNode(selected_category);
    // Needed for categories that start hidden or were hidden by takeOff.
    node->setVisible(true);
    node->setTexture(part_names[selected_category][last_item]);
    tool_complete_fx->resetSystem();
    tool_complete_fx->setPosition(node->getPosition());
    if (selected_category == LAMP) {
        // All pairs are hidden, since the one showing may be the default pair and not a lamp the
        // child picked.
        for (int k = 1; k <= kLamps; ++k) hideLampPair(k);
        showLampPair(item, item == 9 ? kLampNineFactor : item == 10 ? kLampTenFactor : 1.0f);
    }
}

void dressupview::Appriciation() { appriciation(); }

// ---- Completion and leaving -------------------------------------------------------------------

void dressupview::CheckViewDone() {
    // The timer keeps running after the level is done, so this flag is what stops the panel and
    // the stars from starting again on each tick.
    if (completed) return;
    // Every number from 1 to kNamedItems must have been worn at least once, in any mix of
    // categories. With eight named items, dresses 1 to 4 and hair 5 to 8 are enough.
    for (int k = 1; k <= kNamedItems; ++k)
        if (!item_used[k]) return;
    completed = true;
    if (setting_DressUpArbic) setting_DressUpArbic->OpenSetting_Pannal();
    if (dressup_indication) dressup_indication->Particle(fitted(kStarsFrom), 0.1f, true);
}

// The panel is attached without screenOwnsBackKey, unlike on the card screen, so this handler
// changes no screen and only stops listening for keys.
void dressupview::onBackKey() { setKeyboardEnabled(false); }
