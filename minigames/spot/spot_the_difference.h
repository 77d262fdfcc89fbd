// The third mini-game: two copies of a picture, six differences to tap on either copy before the
// time bar fills, one free hint and more earned by watching a rewarded video through the host.
// Fifteen pictures, played in an order shuffled when the first level is opened.
#pragma once

#include "app/bridge.h"
#include "app/Hand_Indication.h"
#include "app/screen.h"
#include "menus/setting_panel.h"
#include "engine/sprite.h"
#include "engine/ui/progress.h"

#include <array>
#include <map>
#include <vector>


class spot_the_difference : public game::ScreenLayer, public QuorvaneRewardListener {
public:
    static constexpr int kDifferences = 6;
    static constexpr int kPictures = 15;
    // An object whose tag is its difference number (1..6) is still to be found; this tag marks it found.
    static constexpr int kFoundTag = 10;

    static zel::Scene* createScene();
    bool init() override;
    // Stops listening for rewards, unless a newer screen has registered itself meanwhile.
    ~spot_the_difference() override;

    // Fills list number `list` with 1..n in the order of the C library's rand seeded with the time:
    // each position from the first to the second-to-last swaps with one at or after it.
    void generate_random(int n, int list);
    void panel_entry();
    void show_hint_for_first_time();
    // Loads the picture of level `which_level_start` into both copies and starts its time bar.
    void change_view();
    // Places the lower objects from the difference table of picture `p` (outside 1..15 they stay
    // where they are) and the upper ones 428 units above them.
    void set_dummy_for_level(int p);
    // Marks the first difference still to be found on both copies; nothing when all are found.
    void show_hint();
    void find_item(int i);
    void incress_progress_bar();
    // A ring drawn around a found difference on both copies; the rings stay.
    void Progress_Sprite_Create_Onclick(zel::Vec2 a, zel::Vec2 b);

    // Delivered on the main thread (the bridge posts them there).
    void onRewardAdLoaded() override {}
    void onRewardAdFailedToLoad() override {}
    void onUserEarnedReward() override;

    void update(float dt) override;

    zel::Sprite* background = nullptr;
    zel::Sprite* upperPicture = nullptr;
    zel::Sprite* lowerPicture = nullptr;
    // Index 0..5 holds difference 1..6.
    std::array<zel::Sprite*, kDifferences> upperObjects{};
    std::array<zel::Sprite*, kDifferences> lowerObjects{};
    // Never seen (drawn behind the background); their boxes are where a tap counts as a miss.
    std::array<zel::Sprite*, 2> pictureAreas{};
    int foundCount = 0;
    int hintsLeft = 1;
    int hitThisTouch = 0;
    zel::Sprite* timeBarBack = nullptr;
    zel::ProgressTimer* timeBar = nullptr;
    zel::Sprite* timeMarker = nullptr;
    zel::Sprite* wrongMark = nullptr;
    // [0] on the upper copy, [1] on the lower one.
    std::array<zel::ParticleSystem*, 2> clickParticles{};
    std::array<zel::ParticleSystem*, 2> hintRings{};
    zel::Sprite* topPanel = nullptr;
    zel::Sprite* hintBtn = nullptr;
    zel::Sprite* counterBack = nullptr;
    zel::Label* foundLabel = nullptr;
    zel::Label* levelLabel = nullptr;
    zel::Label* hintLabel = nullptr;
    std::map<int, std::vector<int>> randomLists;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onTouchEnded(zel::Touch* touch) override;

private:
    void buildScene();
    void showHintAt(int index);
    // Index 0..5 of the first difference still to be found, -1 when all are.
    int firstUnfound() const;
    void failed();
    void solved();

    // This screen's own panel and hand. The registry pointers may already name a newer screen's
    // while this one is still fading out.
    setting_panel* panel_ = nullptr;
    Hand_Indication* hand_ = nullptr;
    game::RegistryPointer<setting_panel> panelClaim_;
    game::RegistryPointer<Hand_Indication> handClaim_;
    // Where the time bar is heading. Read instead of the bar itself: at a tick the previous second's
    // fill is one frame short of its end, and the bar would lose that frame every second.
    float barTarget_ = 5;
};
