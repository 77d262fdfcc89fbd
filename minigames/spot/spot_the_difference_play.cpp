// Spot the difference while it is played: touches on the hint button and the two copies, a found
// difference and its rings, hints free and rewarded, and the time bar that ends the picture.
#include "minigames/spot/spot_the_difference.h"

#include "app/Hand_Indication.h"
#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "menus/setting_panel.h"

using namespace zel;

// ---- Touches ----------------------------------------------------------------------------------

bool spot_the_difference::onTouchBegan(Touch*) {
    const float fx = game::fitX(), fy = game::fitY();

    // A press while the button is still pulsing is ignored, so one press cannot spend two hints or
    // ask for two videos.
    if (hits(hintBtn) && hintBtn->getNumberOfRunningActions() == 0) {
        Tap_Sound();
        hintBtn->runAction(Sequence::create({ScaleTo::create(0.2f, 1.1f * fx, 1.1f * fy), ScaleTo::create(0.2f, fx, fy)}));
        Touch_Disable();
        // The button's pulse lasts 0.4 s, so touches come back after it has ended.
        scheduleOnce([this](float) { Touch_Enable(); }, 0.6f, "Touch_Enable");
        // With no hint left the video is requested and nothing is shown yet. The hint arrives
        // later through onUserEarnedReward and update, which call show_hint without changing
        // hintsLeft.
        if (hintsLeft < 1) {
            BridgeClass::CallRewardVideoAd();
        } else {
            hintsLeft -= 1;
            show_hint();
            hintLabel->setString(std::to_string(hintsLeft));
        }
    }

    // A hidden upper object (the pictures whose upper copy lacks them) is still where it counts.
    for (int i = 1; i <= kDifferences; ++i) {
        const Sprite* upper = upperObjects[static_cast<std::size_t>(i - 1)];
        const Sprite* lower = lowerObjects[static_cast<std::size_t>(i - 1)];
        // A found object carries kFoundTag, which is 10 and matches no i, so it cannot be counted
        // twice. Tapping it again counts as a miss once hitThisTouch is back to 0.
        if ((hits(upper) && upper->getTag() == i) || (hits(lower) && lower->getTag() == i)) {
            Tap_Sound();
            // Set before the miss test below, because a difference also lies inside a picture area
            // and the same tap would otherwise show the cross.
            hitThisTouch = i;
            find_item(i);
            break;
        }
    }

    const bool inPicture = hits(pictureAreas[0]) || hits(pictureAreas[1]);
    if (inPicture && hitThisTouch == 0 && wrongMark->getNumberOfRunningActions() == 0) {
        game::playEffectOnce("Wrong 1.mp3");
        wrongMark->setPosition(touchPoint);
        wrongMark->stopAllActions();
        wrongMark->setScale(0);
        // The closing wait keeps the mark busy, so a burst of misses shows one cross.
        wrongMark->runAction(Sequence::create({ScaleTo::create(0.1f, fx, fy), ScaleTo::create(0.1f, 0.7f * fx, 0.7f * fy),
                                               ScaleTo::create(0.1f, fx, fy), ScaleTo::create(0.4f, 0.0f),
                                               DelayTime::create(2.0f)}));
        wrong_appriciation();
    }
    return true;
}

void spot_the_difference::onTouchEnded(Touch*) { hitThisTouch = 0; }

// ---- Found ------------------------------------------------------------------------------------

void spot_the_difference::find_item(int i) {
    Sprite* upper = upperObjects[static_cast<std::size_t>(i - 1)];
    Sprite* lower = lowerObjects[static_cast<std::size_t>(i - 1)];
    game::playEffectOnce("RightTap.mp3");
    // Show matters for the upper objects that change_view hid; a visible one is unaffected. The
    // closing callback clears hitThisTouch after 2 s even if no touch end has done so.
    upper->runAction(Sequence::create({DelayTime::create(1.0f), Show::create(), DelayTime::create(1.0f),
                                       CallFunc::create([this] { hitThisTouch = 0; })}));
    lower->runAction(Sequence::create({DelayTime::create(1.0f), Show::create()}));
    // Both tags change at once, not when the actions end, so a quick second tap on either copy
    // cannot raise foundCount again.
    upper->setTag(kFoundTag);
    lower->setTag(kFoundTag);
    upper->setScale(1);
    lower->setScale(1);

    foundCount += 1;
    foundLabel->setString(std::to_string(foundCount) + "    6");

    clickParticles[0]->setPosition(upper->getPosition());
    clickParticles[0]->resetSystem();
    clickParticles[1]->setPosition(lower->getPosition());
    clickParticles[1]->resetSystem();
    appriciation();

    Progress_Sprite_Create_Onclick(upper->getPosition(), lower->getPosition());

    if (foundCount == kDifferences) solved();
}

void spot_the_difference::solved() {
    // Stopped first, so that a solved picture cannot run out of time while the player looks at the
    // result.
    unschedule("incress_progress_bar");
    // Levels 1 to 14 have a successor and get the particle and the panel button; after level 15
    // the panel itself is opened.
    if (which_level_start < kPictures) {
        const Size win = Director::getInstance()->getWinSize();
        if (hand_) hand_->Particle({win.width / 2, win.height / 2}, 0.5f, true);
        if (panel_) panel_->Set_btn_position(2, 1.0f);
    } else if (panel_) {
        panel_->OpenSetting_Pannal();
    }
}

void spot_the_difference::Progress_Sprite_Create_Onclick(Vec2 a, Vec2 b) {
    // Each ring is a new child at order 5 that nothing here removes. It starts empty, waits 0.2 s
    // and closes in 1 s, so it is complete 1.2 s after the tap.
    for (const Vec2& at : {a, b}) {
        ProgressTimer* ring = ProgressTimer::create(Sprite::create("spot_ring.png"));
        ring->setType(ProgressTimer::Type::RADIAL);
        ring->setPercentage(0);
        ring->setPosition(at);
        addChild(ring, 5);
        ring->runAction(Sequence::create({DelayTime::create(0.2f), ProgressTo::create(1.0f, 100)}));
    }
}

// ---- Hints ------------------------------------------------------------------------------------

int spot_the_difference::firstUnfound() const {
    for (int i = 0; i < kDifferences; ++i)
        if (upperObjects[static_cast<std::size_t>(i)]->getTag() != kFoundTag) return i;
    return -1;
}

void spot_the_difference::showHintAt(int index) {
    // Accepts the -1 that firstUnfound returns when everything is found, so
    // show_hint_for_first_time can pass its result on unchecked.
    if (index < 0) return;
    hintRings[0]->setPosition(upperObjects[static_cast<std::size_t>(index)]->getPosition());
    hintRings[0]->resetSystem();
    hintRings[1]->setPosition(lowerObjects[static_cast<std::size_t>(index)]->getPosition());
    hintRings[1]->resetSystem();
}

void spot_the_difference::show_hint() {
    const int index = firstUnfound();
    if (index < 0) return;
    showHintAt(index);
    game::playEffectOnce("progress_bar.mp3");
}

// The host may report from any thread; the frame picks it up below.
void spot_the_difference::onUserEarnedReward() { video_complete.store(1); }

void spot_the_difference::update(float) {
    // Exchanged rather than read then cleared, so a reward landing in between is not lost.
    int earned = 1;
    // Succeeds only when the flag is 1 and clears it in the same atomic step. Two rewards reported
    // before one frame still leave the flag at 1 and give one hint.
    if (video_complete.compare_exchange_strong(earned, 0)) show_hint();
}

// ---- Time bar ---------------------------------------------------------------------------------

void spot_the_difference::incress_progress_bar() {
    // From 5 the target needs 93 ticks to reach 98, and the tick after that ends the picture. By
    // then the marker has been sent 93 * 2.9 = 269.7 units to the right.
    if (barTarget_ >= 98) {
        failed();
        return;
    }
    barTarget_ += 1;
    // Starts from the previous target, not from what the bar shows, so a fill cut short by a frame
    // is made up by the next one.
    timeBar->runAction(ProgressFromTo::create(1.0f, barTarget_ - 1, barTarget_));
    timeMarker->runAction(MoveBy::create(1.0f, {2.9f, 0}));
}

void spot_the_difference::failed() {
    // Without this the next tick would find the target still at 98 and fail the picture again
    // every second.
    unschedule("incress_progress_bar");
    if (panel_) panel_->Set_btn_position(3, 1.0f);
    Touch_Disable();
    scheduleOnce([this](float) { Touch_Enable(); }, 2.0f, "Touch_Enable");
}
