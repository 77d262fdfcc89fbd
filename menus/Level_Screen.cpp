/*
 * Builds the level map around one shared number, isWhichLevel: init puts that level's picture in
 * the centre, lower ones off the left edge and higher ones off the right. The arrows go through
 * flip, which moves the number and slides two pictures so that this layout still holds. A tap on
 * an unlocked picture goes through enterLevel, which stores the level, records the next one as
 * open and moves to the video screen. The unlock flags are read while the map is built, so a new
 * flag shows on the next visit.
 */
#include "menus/Level_Screen.h"

#include "app/effects.h"
#include "app/globals.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/store.h"
#include "menus/story_levels.h"

#include <algorithm>
#include <string>

using namespace zel;

ZELVORA_REGISTER_SCREEN(Level_Screen)

namespace {
// Where pictures of lower and higher levels wait, outside the screen.
constexpr float kLeftOut = -1158, kRightOut = 1158, kCentreX = 384, kRowY = 512;

// The one place that spells the unlock key, so the read in init and the write in enterLevel agree;
// level 4 gives "Level_4_open".
std::string levelKey(int level) { return "Level_" + std::to_string(level) + "_open"; }
} // namespace

Scene* Level_Screen::createScene() { return game::createScreenScene<Level_Screen>(); }

bool Level_Screen::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    WichMinigame = 0;
    // The arrows keep the level in range, but a level carried in from elsewhere (the closing
    // video's 9) must not leave the map without a picture in the middle.
    if (isWhichLevel < 1 || isWhichLevel > game::kStoryLevels) {
        logDebug("level map: level " + std::to_string(isWhichLevel) + " is outside 1.." +
                 std::to_string(game::kStoryLevels) + ", showing the nearest one");
        isWhichLevel = std::clamp(isWhichLevel, 1, game::kStoryLevels);
    }

    bg = createSprite(this, "Level_Bg.png", {kCentreX * fx, kRowY * fy}, fx, fy, 0);
    light = createSprite(this, "LS_light.png", {kCentreX * fx, kRowY * fy}, fx, fy, 0);
    light->runAction(RepeatForever::create(RotateBy::create(10.0f, 720.0f)));

    const KeyValueStore& store = KeyValueStore::instance();
    for (int k = 1; k <= game::kStoryLevels; ++k) {
        Sprite* pic = createSprite(this, "LS_Level_" + std::to_string(k) + ".png", {kCentreX * fx, kRowY * fy}, fx, fy, 0);
        // Pictures start out locked: 160 is below the 255 that onTouchEnded asks for, so a tap
        // does nothing unless the stored flag raises it below.
        pic->setOpacity(160);
        if (k < isWhichLevel) pic->setPosition(kLeftOut * fx, kRowY * fy);
        if (k > isWhichLevel) pic->setPosition(kRightOut * fx, kRowY * fy);
        if (store.getBoolForKey(levelKey(k))) {
            pic->setOpacity(255);
        } else {
            // A dimmed picture alone does not tell a child why it does nothing: a lock does.
            Sprite* lock = Sprite::create("LS_Lock.png");
            // A child is placed in its parent's own unscaled space, so half the content size is
            // the centre whatever fx and fy are, and the lock slides along with the picture.
            lock->setPosition(pic->getContentSize().width / 2, pic->getContentSize().height / 2);
            pic->addChild(lock);
        }
        levelPics[static_cast<std::size_t>(k)] = pic;
    }

    arrowNext = createSprite(this, "Btn_next.png", {1500 * fx, kRowY * fy}, fx, fy, 0);
    if (isWhichLevel >= game::kStoryLevels) arrowNext->setOpacity(180);
    arrowNext->runAction(EaseBackOut::create(MoveTo::create(1.0f, {721 * fx, kRowY * fy})));

    arrowPrev = createSprite(this, "Btn_next.png", {-500 * fx, kRowY * fy}, fx, fy, 0);
    arrowPrev->setFlippedX(true);
    if (isWhichLevel == 1) arrowPrev->setOpacity(180);
    arrowPrev->runAction(EaseBackOut::create(MoveTo::create(1.0f, {48 * fx, kRowY * fy})));

    homeBtn = createSprite(this, "Btn_home.png", {65 * fx, 959 * fy}, fx, fy, 0);
    homeBtn->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(2.5f), JumpBy::create(0.5f, Vec2(0, 0), 10.0f, 2)})));
    if (isIphon5) homeBtn->setScaleY(0.8f);

    tapParticle = createParkedParticle(this, "toolComplete.plist", fx, fy, 20);

    applySkeleton({.registerTouch = true, .inputOffAtStart = true, .inputDelay = 1.0f, .keyBack = true, .bannerFit = true});
    return true;
}

// ---- Touches ----------------------------------------------------------------------------------

bool Level_Screen::onTouchBegan(Touch*) {
    if (hits(homeBtn)) {
        Tap_Sound();
        Touch_Disable();
        // Read from the button rather than taken from fy, because init may have set the height to
        // 0.8; the pulse then ends at the size it began with.
        const float sx = homeBtn->getScaleX(), sy = homeBtn->getScaleY();
        homeBtn->runAction(Sequence::create({ScaleTo::create(0.2f, sx - 0.1f, sy - 0.1f), ScaleTo::create(0.2f, sx, sy),
                                             CallFunc::create([this] { Replace_Home(); })}));
    }
    return true;
}

void Level_Screen::onTouchEnded(Touch*) {
    // An arrow is busy while it still reacts to the last tap; the opacity says whether there is a
    // level beyond it.
    auto usable = [](const Node* arrow) { return arrow->getOpacity() >= 251 && arrow->getNumberOfRunningActions() == 0; };
    // A tap on an arrow ends here even if the arrow is disabled or busy, so it cannot fall through
    // and enter a level whose picture lies under it.
    if (hits(arrowNext)) {
        if (usable(arrowNext)) flip(+1);
        return;
    }
    if (hits(arrowPrev)) {
        if (usable(arrowPrev)) flip(-1);
        return;
    }
    for (int k = 1; k <= game::kStoryLevels; ++k) {
        Sprite* pic = levelPics[static_cast<std::size_t>(k)];
        if (hits(pic) && pic->getOpacity() == 255) {
            enterLevel(k);
            return;
        }
    }
}

// Worked case, before scaling by fx: from level 3, +1 sends picture 3 to -1158 and brings picture
// 4 from 1158 to 384; -1 from there reverses both moves. Pictures further away need no move, as
// they already wait on the correct side.
void Level_Screen::flip(int direction) {
    const int next = isWhichLevel + direction;
    if (next < 1 || next > game::kStoryLevels) return;
    const float fx = game::fitX(), fy = game::fitY();

    Tap_Sound();
    Touch_Disable();
    // The arrow's animation adds up to 0.7 s, so it is at rest again by the time touch returns at
    // 0.8 s.
    scheduleOnce([this](float) { Touch_Enable(); }, 0.8f, "Touch_Enable");

    Sprite* leaving = levelPics[static_cast<std::size_t>(isWhichLevel)];
    leaving->runAction(EaseBackOut::create(MoveTo::create(1.0f, {(direction > 0 ? kLeftOut : kRightOut) * fx, kRowY * fy})));
    isWhichLevel = next;

    Sprite* tapped = direction > 0 ? arrowNext : arrowPrev;
    if (direction > 0) {
        arrowPrev->setOpacity(255);
        if (isWhichLevel >= game::kStoryLevels) arrowNext->setOpacity(150);
    } else {
        arrowNext->setOpacity(255);
        if (isWhichLevel <= 1) arrowPrev->setOpacity(150);
    }

    const float turn = direction > 0 ? 45.0f : -45.0f;
    tapped->runAction(Sequence::create({ScaleTo::create(0.2f, 0.9f * fx, 0.9f * fy * ScaleXY),
                                        EaseBackOut::create(RotateBy::create(0.2f, turn)),
                                        EaseBackOut::create(RotateBy::create(0.2f, -turn)),
                                        EaseBackOut::create(ScaleTo::create(0.1f, fx, fy * ScaleXY))}));

    levelPics[static_cast<std::size_t>(isWhichLevel)]->runAction(
        EaseBackOut::create(MoveTo::create(1.0f, {kCentreX * fx, kRowY * fy})));
}

void Level_Screen::enterLevel(int level) {
    const float fx = game::fitX(), fy = game::fitY();
    Sprite* pic = levelPics[static_cast<std::size_t>(level)];

    Tap_Sound();
    Touch_Disable();
    AudioEngine::instance().playEffect("tool_particle.mp3", false, 1.0f, 0.0f, 1.0f);
    tapParticle->setPosition(pic->getPosition());
    tapParticle->resetSystem();
    // Video_View picks its video from this number, so it has to be set before the pulse ends and
    // Replace_PlayArea runs.
    isWhichLevel = level;
    pic->runAction(Sequence::create({ScaleTo::create(0.2f, 0.9f * fx, 0.9f * fy), ScaleTo::create(0.2f, fx, fy),
                                     CallFunc::create([this] { Replace_PlayArea(); })}));
    // Entering a level is what unlocks the next one, before this one is played.
    KeyValueStore& store = KeyValueStore::instance();
    // Entering level 3 stores Level_4_open, which init finds when the map is next built. For the
    // last level the key is one past the range, and the loop in init does not read it.
    store.setBoolForKey(levelKey(level + 1), true);
    store.flush();
}

void Level_Screen::onBackKey() {
    // Keys and touch both go off first, so that neither can start a second scene change during the
    // 1 s fade.
    setKeyboardEnabled(false);
    Touch_Disable();
    game::replaceWithScreen("Main_Screen", Transition::fade(1.0f));
}

// ---- Moving on --------------------------------------------------------------------------------

void Level_Screen::Replace_Home() { game::replaceWithScreen("Main_Screen", Transition::fade(1.0f)); }

void Level_Screen::Replace_PlayArea() { game::replaceWithScreen("Video_View", Transition::fade(1.0f)); }
