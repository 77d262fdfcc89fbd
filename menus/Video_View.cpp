#include "menus/Video_View.h"

#include <algorithm>

#include "app/globals.h"
#include "app/effects.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "menus/story_levels.h"

using namespace zel;
using zel::ui::VideoPlayer;

ZELVORA_REGISTER_SCREEN(Video_View)

Scene* Video_View::createScene() { return game::createScreenScene<Video_View>(); }

std::string Video_View::videoForCurrentLevel() {
    if (isFromMain) return "Zelvora_celebration_intro.mp4";
    if (isWhichLevel > 8) return "happy_zelvora.mp4";
    switch (isWhichLevel) {
    case 1: return "Shopping.mp4";
    case 2: return "Greeting_Card.mp4";
    // The spa, makeup and dress-up levels share one video.
    case 3:
    case 4:
    case 5: return "Makeover.mp4";
    case 6: return "Rangoli.mp4";
    case 7: return "Firecrackers_view.mp4";
    case 8: return "Gift.mp4";
    default: return {};
    }
}

bool Video_View::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    // The music keeps running under the video, silently.
    AudioEngine::instance().setBackgroundMusicVolume(0);

    player = VideoPlayer::create();
    player->setAnchorPoint({0.5f, 0.5f});
    player->setPosition(384 * fx, 460 * fy);
    player->setContentSize(Director::getInstance()->getWinSize());
    player->setContentSize({691, 922});
    player->setFullScreenEnabled(true);
    player->setFollowsParentSize(false);
    player->addEventListener([this](Ref* sender, VideoPlayer::EventType event) { videoEventCallback(sender, event); });
    addChild(player, 0);

    frameRight = createSprite(this, "Video_Panal_Verticle.png", {702 * fx, 499 * fy}, fx, fy, 0);
    frameRight->setAnchorPoint({0, 0.5f});
    frameLeft = createSprite(this, "Video_Panal_Verticle.png", {66 * fx, 499 * fy}, fx, fy, 0);
    frameLeft->setFlippedX(true);
    frameLeft->setAnchorPoint({1, 0.5f});
    frameTop = createSprite(this, "Video_Panal.png", {384 * fx, 1013 * fy}, fx, fy, 0);

    caption = Label::createWithTTF("Happy Zelvora", "KrinkesDecorPERSONAL.ttf", 40);
    caption->setPosition(384 * fx, 982 * fy);
    caption->setTextColor({248, 68, 117, 255});
    addChild(caption, 0);

    skipBtn = createSprite(this, "Btn_skip.png", {707 * fx, 979 * fy}, 0.85f * fx, 0.85f * fy, 0);

    const std::string video = videoForCurrentLevel();
    if (video.empty()) logDebug("story video: no video for level " + std::to_string(isWhichLevel));
    else {
        player->setFileName(video);
        player->play();
    }

    // The back key is taken (and ignored) so that it cannot cut a video short.
    applySkeleton({.registerTouch = true, .inputOffAtStart = true, .inputDelay = 1.0f, .keyBack = true, .bannerFit = true});
    return true;
}

void Video_View::videoEventCallback(Ref*, VideoPlayer::EventType event) {
    logDebug(VideoPlayer::eventName(event));
    if (event == VideoPlayer::EventType::COMPLETED) replaceToNext();
}

void Video_View::onTouchEnded(Touch*) {
    if (!hits(skipBtn)) return;
    Tap_Sound();
    Touch_Disable();
    skipAction();
}

void Video_View::skipAction() {
    const float fx = game::fitX(), fy = game::fitY();
    skipBtn->stopAllActions();
    skipBtn->runAction(Sequence::create({ScaleTo::create(0.1f, 0.75f * fx, 0.75f * fy), ScaleTo::create(0.1f, 0.85f * fx, 0.85f * fy),
                                         CallFunc::create([this] { replaceToNext(); })}));
    // Paused at once, so the video cannot also complete while the button pulses.
    player->pause();
}

void Video_View::replaceToNext() {
    if (movedOn_) return;
    player->stop();
    AudioEngine::instance().setBackgroundMusicVolume(0.1f);

    if (isFromMain) {
        isFromMain = false;
        movedOn_ = true;
        game::replaceWithScreen("loading_add", Transition::fade(1.0f));
        return;
    }
    if (isWhichLevel == 9) {
        isWhichLevel = 8;
        movedOn_ = true;
        game::replaceWithScreen("loading_add", Transition::fade(1.0f));
        return;
    }
    const std::string_view activity = game::storyActivity(isWhichLevel);
    if (!activity.empty() && game::isScreenRegistered(std::string(activity))) {
        movedOn_ = true;
        game::replaceWithScreen(std::string(activity), Transition::fade(1.0f));
        return;
    }
    // A level with nothing to play must not keep the child on this screen (the back key and skip
    // do nothing here): the ad loading screen leads back to the level map.
    if (activity.empty())
        logDebug("story video: level " + std::to_string(isWhichLevel) + " has no activity; back to the level map");
    else
        logDebug("story video: the activity of level " + std::to_string(isWhichLevel) + ", " + std::string(activity) +
                 ", is not in this build; back to the level map");
    movedOn_ = true;
    WichMinigame = 0;
    // The map shows the current level's picture: keep it one that exists.
    isWhichLevel = std::clamp(isWhichLevel, 1, game::kStoryLevels);
    game::replaceWithScreen("loading_add", Transition::fade(1.0f));
}

