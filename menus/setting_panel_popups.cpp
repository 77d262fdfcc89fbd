// The in-game panel's popups: the exit popup (menu button, back key) and the completion popup with
// its stars and its replay, menu and next buttons.
#include "menus/setting_panel.h"

#include "app/bridge.h"
#include "app/effects.h"
#include "app/globals.h"
#include "app/screen.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/event.h"
#include "engine/event_log.h"
#include "engine/random.h"

#include <algorithm>

using namespace zel;

// ---- Creation ---------------------------------------------------------------------------------

void setting_panel::createCompletionPopup() {
    popupShade = MenuItemImage::create("black_screen.png", "black_screen.png");
    popupShadeHolder = Menu::create(popupShade);
    popupShadeHolder->setPosition(game::kParkingPosition);
    addChild(popupShadeHolder, 200);
    // The panel's squeeze leaves strips above and below the shade's picture; the popup still takes
    // every touch there that its buttons do not.
    auto* cover = EventListenerTouchOneByOne::create();
    cover->setSwallowTouches(true);
    cover->onTouchBegan = [this](Touch*, Event*) { return completionShown_; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(cover, popupShadeHolder);

    popup = Sprite::create("Screen_popup_Complete.png");
    popup->setPosition(game::kParkingPosition);
    addChild(popup, 201);

    starPos[0] = {158, 339};
    starPos[1] = {253, 348};
    starPos[2] = {351, 339};
    const float backRotation[3] = {-10, 0, 10};
    const float backScale[3] = {0.9f, 1.0f, 0.9f};
    for (int k = 0; k < 3; ++k) {
        starBack[k] = createSprite(popup, "Star_back.png", starPos[k], backScale[k], backScale[k], 0);
        starBack[k]->setRotation(backRotation[k]);
        const Size& box = starBack[k]->getContentSize();
        starFill[k] = createSprite(starBack[k], "Star_fill.png", {box.width / 2, box.height / 2}, 0, 0, 0);
    }

    replayBtn = MenuItemImage::create("Setting_replay.png", "Setting_replay.png", [this](Ref*) { replay_action(); });
    popupMenuBtn = MenuItemImage::create("Setting_menu.png", "Setting_menu.png", [this](Ref*) { level_action(); });
    nextBtn = MenuItemImage::create("Setting_Next.png", "Setting_Next.png", [this](Ref*) { next_action(); });
    popupButtons = Menu::create({replayBtn, popupMenuBtn, nextBtn});
    popupButtons->setPosition(game::kParkingPosition);
    addChild(popupButtons, 202);
}

void setting_panel::createExitPopup() {
    const float fx = game::fitX(), fy = game::fitY();
    exitLayer = Layer::create();
    exitLayer->setScale(0);
    addChild(exitLayer, 1000);

    auto widget = [&](const char* file, Vec2 at, int tag, float scale) {
        ui::Button* b = ui::Button::create(file);
        b->setPosition(at.x * fx, at.y * fy);
        b->setScale(scale * fx, scale * fy);
        b->setTag(tag);
        b->addTouchEventListener([this](Ref* sender, ui::TouchEventType type) { onButtonClick(sender, type); });
        exitLayer->addChild(b, 300);
        return b;
    };
    // The shade first: the buttons share its z-order and draw (and take touches) above it.
    exitShade = widget("black_screen.png", {384, 512}, 500, 1.2f);
    exitYes = widget("UP_ExitYes.png", {684, 672}, 501, 1.0f);
    exitNo = widget("UP_ExitNo.png", {684, 512}, 502, 1.0f);
    exitMore = widget("UP_MoreGamesButon.png", {684, 352}, 503, 1.0f);
    exitText = createSprite(exitLayer, "Up_TextExitPopup.png", {384 * fx, 100 * fy}, 0.7f, 0.7f, 300);
}

// ---- Exit popup -------------------------------------------------------------------------------

void setting_panel::levelAction() {
    const float fx = game::fitX(), fy = game::fitY();
    setDropDownEnabled(false);
    game::playTapSound();
    menuBtn->runAction(Sequence::create({ScaleTo::create(0.1f, 0.9f * fx, 0.9f * fy), ScaleTo::create(0.1f, fx, fy),
                                         CallFunc::create([this] { ShowExitPopup(); })}));
}

void setting_panel::ShowExitPopup() {
    // The menu button's pulse may end after the screen was asked to go (the mini-game button, a
    // popup button): a popup opened then would leave the rectangle advert up on the next screen.
    if (beingLeft()) return;
    isExitPopupVisible = true;
    BridgeClass::showBoxAd();
    exitLayer->stopAllActions();
    exitLayer->runAction(ScaleTo::create(0.2f, 1.0f));
    game::setLeavingGuard(this, [this] { closeExitPopup(); });
    updateTouchOwner();
}

void setting_panel::closeExitPopup() {
    isExitPopupVisible = false;
    setDropDownEnabled(true);
    BridgeClass::showAd();
    exitLayer->stopAllActions();
    exitLayer->runAction(ScaleTo::create(0.2f, 0.0f));
    game::clearLeavingGuard(this);
    updateTouchOwner();
}

void setting_panel::updateTouchOwner() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    Node* owner = isExitPopupVisible ? static_cast<Node*>(exitLayer) : completionShown_ ? this : nullptr;
    if (owner) {
        dispatcher->setModalRoot(owner);
    } else {
        dispatcher->clearModalRoot(this);
        dispatcher->clearModalRoot(exitLayer);
    }
}

bool setting_panel::beingLeft() const {
    Director* d = Director::getInstance();
    Scene* own = getScene();
    return own != d->getRunningScene() || d->hasPendingReplacement();
}

void setting_panel::onButtonClick(Ref* sender, ui::TouchEventType type) {
    if (type != ui::TouchEventType::ENDED) return;
    const int tag = static_cast<Node*>(sender)->getTag();
    lastTag = tag;
    switch (tag) {
    case 501:
        // Yes puts the banner back itself; the guard would do it a second time. The popup goes
        // with its screen, and the screens up to the next activity have none.
        game::clearLeavingGuard(this);
        isExitPopupVisible = false;
        BridgeClass::showAd();
        game::replaceWithScreen("loading_add", Transition::none());
        break;
    case 502:
        closeExitPopup();
        break;
    case 503:
        game::playTapSound();
        BridgeClass::MoreGame();
        break;
    case 504:
        // The first release decides: scheduling the key again would start the 0.4 s over, and a
        // child tapping faster than that would never leave.
        if (isScheduled("replace_Minigame")) break;
        game::playTapSound();
        // Input off for the wait, as on the title screen: a back key now would open the exit
        // popup on a screen that is about to go. The transition switches it back on.
        Director::getInstance()->getEventDispatcher()->setEnabled(false);
        scheduleOnce([](float) { game::replaceWithScreen("Minigame_Selection", Transition::fade(1.0f)); }, 0.4f,
                     "replace_Minigame");
        break;
    default:  // the shade only keeps touches away from the activity
        break;
    }
}

// ---- Completion popup -------------------------------------------------------------------------

void setting_panel::Set_btn_position(int type, float delay) {
    const float fx = game::fitX(), fy = game::fitY();
    const Vec2 centre{384 * fx, 512 * fy};
    // From the moment it starts to come in, the popup is what the child touches.
    auto cover = [this] {
        completionShown_ = true;
        updateTouchOwner();
    };
    popupShadeHolder->runAction(Sequence::create({DelayTime::create(delay), CallFunc::create(cover),
                                                  Spawn::create({MoveTo::create(0.5f, centre),
                                                                 SoundAction::create("close_popup.mp3", 0.65f)})}));
    popup->runAction(Sequence::create({DelayTime::create(delay), MoveTo::create(0.5f, centre)}));
    popupButtons->runAction(Sequence::create({DelayTime::create(delay), MoveTo::create(0.5f, centre)}));

    for (Node* n : {static_cast<Node*>(replayBtn), static_cast<Node*>(popupMenuBtn), static_cast<Node*>(nextBtn)})
        n->setPosition(game::kParkingPosition);
    for (Sprite* back : starBack) back->setPosition(game::kParkingPosition);

    switch (type) {
    case 1:
        popupMenuBtn->setPosition(110 * fx, -80 * fy);
        break;
    case 2:
        for (int k = 0; k < 3; ++k) starBack[k]->setPosition(starPos[k]);
        popup->setTexture("Screen_popup_Complete.png");
        popupMenuBtn->setPosition(-55 * fx, -50 * fy);
        nextBtn->setPosition(60 * fx, -50 * fy);
        display_star(random::randomInt(2, 3), delay);
        break;
    case 3:
        popup->setTexture("Screen_popup_Failed.png");
        popupMenuBtn->setPosition(-55 * fx, -50 * fy);
        replayBtn->setPosition(60 * fx, -50 * fy);
        break;
    default:
        logDebug("setting_panel: unknown popup type " + std::to_string(type));
        break;
    }
}

void setting_panel::display_star(int count, float delay) {
    if (count < 0 || count > 3) {
        logDebug("setting_panel: " + std::to_string(count) + " stars asked for, showing at most 3");
        count = std::clamp(count, 0, 3);
    }
    for (int k = 1; k <= count; ++k) {
        const float step = 0.2f * static_cast<float>(k);
        starFill[k - 1]->runAction(Sequence::create({
            DelayTime::create(delay + 0.5f),
            DelayTime::create(step),
            CallFunc::create([] { AudioEngine::instance().playEffect("star_Collect.mp3", false, 1.0f, 0.0f, 1.0f); }),
            ScaleTo::create(0.2f, 1.0f),
            DelayTime::create(step + 0.2f),
            SoundAction::create("ending_particle.mp3", 2.61f),
        }));
    }
}

void setting_panel::replay_action() {
    const char* screen = WichMinigame == 3 ? "spot_the_difference" : WichMinigame == 1 ? "Zelvora_fruit_ninja" : nullptr;
    if (!screen) return;
    game::playTapSound();
    game::replaceWithScreen(screen, Transition::fade(1.0f));
}

void setting_panel::level_action() {
    game::playTapSound();
    Scale_In_out(popupMenuBtn, 0.3f, 1);
    game::replaceWithScreen("Minigame_Selection", Transition::fade(1.0f));
}

void setting_panel::next_action() {
    if (WichMinigame == 3) {
        ++which_level_start;
        game::playTapSound();
        game::replaceWithScreen("spot_the_difference", Transition::fade(1.0f));
    } else if (WichMinigame == 2) {
        game::replaceWithScreen("Jigsaw_Puzzle", Transition::slideInR(1.0f));
    }
}
