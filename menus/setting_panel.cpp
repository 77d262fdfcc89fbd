// The in-game panel: creation, the drop-down, the sound and rate buttons, the end-of-activity
// call and the back key. The popups are in setting_panel_popups.cpp.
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

using namespace zel;

namespace {

// Lets the menu button's pulse be replaced instead of stacked.
constexpr int kMenuPulseTag = 7001;

void applySoundVolumes() {
    auto& audio = AudioEngine::instance();
    const game::SoundVolumes v = game::soundVolumes(isSound == 1);
    audio.setEffectsVolume(v.effects);
    audio.setBackgroundMusicVolume(v.music);
}

// Grow-shrink press feedback about a (possibly non-uniform) resting scale.
Sequence* pressPulse(float step, float factor, float sx, float sy) {
    return Sequence::create({ScaleTo::create(step, factor * sx, factor * sy), ScaleTo::create(step, sx, sy)});
}

FiniteTimeAction* slide(float wait, std::initializer_list<Vec2> stops) {
    std::vector<FiniteTimeAction*> steps{DelayTime::create(wait)};
    for (const Vec2& p : stops) steps.push_back(MoveTo::create(0.1f, p));
    return Sequence::create(steps);
}

} // namespace

setting_panel* setting_panel::create() { return createNode<setting_panel>(); }

setting_panel* game::attachPanel(Node* screen, RegistryPointer<setting_panel>& claim, setting_panel*& global,
                                 const PanelPlacement& placement) {
    setting_panel* panel = setting_panel::create();
    claim.attach(global, panel);
    if (!panel) return nullptr;
    screen->addChild(panel, placement.z);
    if (placement.screenOwnsBackKey) panel->unschedule("KeyBackOn");
    if (placement.parkMinigameButton && panel->minigameBtn) panel->minigameBtn->setPosition(game::kParkingPosition);
    return panel;
}

bool setting_panel::init() {
    if (!Layer::init()) return false;

    // The exit popup this panel owns starts hidden. The flag is global, and a panel that went
    // with its popup open would leave it set: the next activity's first back key would then close
    // a popup that is not there.
    isExitPopupVisible = false;

    createDropDown();
    createCompletionPopup();
    createExitPopup();
    createMinigameButton();

    // The slot rows include SettingHeight; the squeeze about the centre pulls them back on screen.
    if (isIphon5) setScaleY(0.85f);

    setDropDownEnabled(true);
    BridgeClass::admobFullAd();

    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch* t, Event*) {
        touchPoint = t->getLocation();
        return true;
    };
    listener->onTouchMoved = [this](Touch* t, Event*) { touchPoint = t->getLocation(); };
    listener->onTouchEnded = [this](Touch* t, Event*) { touchPoint = t->getLocation(); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    scheduleOnce([this](float) { KeyBackOn(); }, 2.0f, "KeyBackOn");
    return true;
}

void setting_panel::createDropDown() {
    const float fx = game::fitX(), fy = game::fitY();
    const float H = static_cast<float>(SettingHeight);
    switch (how_open) {
    case 0:  // a row along the top
        btnPos[0] = {61, 968 + H};
        btnPos[1] = {171, 968 + H};
        btnPos[2] = {291, 968 + H};
        btnPos[3] = {401, 968 + H};
        break;
    case 1:  // a column on the left
        for (int i = 0; i < 4; ++i) btnPos[i] = {61, 958 + H - 110.0f * static_cast<float>(i)};
        break;
    case 2:  // a column on the right
        for (int i = 0; i < 4; ++i) btnPos[i] = {700, 958 + H - 110.0f * static_cast<float>(i)};
        break;
    default:
        logDebug("setting_panel: unknown how_open " + std::to_string(how_open) + ", buttons at the origin");
        for (auto& p : btnPos) p = {0, 0};
        break;
    }
    for (auto& p : btnPos) p = {p.x * fx, p.y * fy};

    auto make = [&](const char* file, std::function<void()> action, MenuItemImage*& item, Menu*& holder, int z) {
        item = MenuItemImage::create(file, file, [action = std::move(action)](Ref*) { action(); });
        item->setScale(fx, fy);
        holder = Menu::create(item);
        holder->setPosition(btnPos[0]);
        addChild(holder, z);
    };
    // The settings holder is on top, so it alone takes a tap on slot 0 while the others rest there.
    make("Btn_setting.png", [this] { settingAction(); }, settingBtn, settingHolder, 100);
    make("Btn_star.png", [this] { shareAction(); }, rateBtn, rateHolder, 99);
    make("Btn_Menu.png", [this] { levelAction(); }, menuBtn, menuHolder, 98);
    const char* soundImage = isSound == 1 ? "Btn_sound_on.png" : "Btn_sound_off.png";
    make(soundImage, [this] { soundAction(); }, panelSoundBtn, soundHolder, 97);
    applySoundVolumes();
}

void setting_panel::createMinigameButton() {
    const float fx = game::fitX(), fy = game::fitY();
    const float H = static_cast<float>(SettingHeight);
    minigameBtn = ui::Button::create("Minigame.png");
    minigameBtn->setScale(fx, fy);
    minigameBtn->setTag(504);
    minigameBtn->addTouchEventListener([this](Ref* sender, ui::TouchEventType type) { onButtonClick(sender, type); });
    minigameBtn->setPosition(how_open == 2 ? Vec2(67 * fx, (958 + H) * fy) : Vec2(713 * fx, (963 + H) * fy));
    addChild(minigameBtn, 0);
    minigameBtn->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(2.0f), JumpBy::create(1.0f, Vec2(0, 0), 5.0f, 3), DelayTime::create(2.0f)})));
}

// ---- Drop-down --------------------------------------------------------------------------------

void setting_panel::setDropDownEnabled(bool enabled) {
    rateHolder->setEnabled(enabled);
    menuHolder->setEnabled(enabled);
    soundHolder->setEnabled(enabled);
}

// A fold asked for while an unfold still slides (or the reverse) must not leave two moves
// fighting over one holder.
void setting_panel::stopDropDownMoves() {
    rateHolder->stopAllActions();
    menuHolder->stopAllActions();
    soundHolder->stopAllActions();
}

void setting_panel::settingAction() {
    // The pulse doubles as a busy flag: a second tap during it is ignored.
    if (settingBtn->getNumberOfRunningActions() > 0) return;
    AudioEngine::instance().playEffect("tap button.mp3", false, 1.0f, 0.0f, 1.0f);
    settingHolder->setEnabled(false);
    if (isOpen)
        SettingOFF();
    else
        SettingON();
}

void setting_panel::unfold(float pulseStep, float enableAfter) {
    isOpen = true;
    setDropDownEnabled(false);
    const float s = game::fitAverage();
    settingBtn->stopAllActions();
    settingBtn->runAction(pressPulse(pulseStep, 0.94f, s, s));
    stopDropDownMoves();
    soundHolder->runAction(slide(0.2f, {btnPos[1], btnPos[2], btnPos[3]}));
    menuHolder->runAction(slide(0.2f, {btnPos[1], btnPos[2]}));
    rateHolder->runAction(slide(0.2f, {btnPos[1]}));
    scheduleOnce([this](float) { enable_setting(); }, enableAfter, "enable_setting");
    scheduleOnce([this](float) { enableAllButton(); }, enableAfter, "enableAllButton");
}

void setting_panel::SettingON() { unfold(0.15f, 0.8f); }

void setting_panel::SettingOFF() {
    isOpen = false;
    setDropDownEnabled(false);
    const float s = game::fitAverage();
    settingBtn->stopAllActions();
    settingBtn->runAction(pressPulse(0.25f, 0.94f, s, s));
    stopDropDownMoves();
    soundHolder->runAction(slide(0.2f, {btnPos[2], btnPos[1], btnPos[0]}));
    menuHolder->runAction(slide(0.3f, {btnPos[1], btnPos[0]}));
    rateHolder->runAction(slide(0.4f, {btnPos[0]}));
    // Folded holders stay off, whatever an earlier unfold had planned.
    unschedule("enableAllButton");
    scheduleOnce([this](float) { enable_setting(); }, 0.8f, "enable_setting");
}

void setting_panel::enable_setting() { settingHolder->setEnabled(true); }

void setting_panel::enableAllButton() { setDropDownEnabled(true); }

void setting_panel::OpenSetting_Pannal() {
    const float fx = game::fitX(), fy = game::fitY();
    if (!isOpen) {
        // Off until the unfold's enable calls, like an unfold started by the button itself.
        settingHolder->setEnabled(false);
        unfold(0.25f, 1.8f);
    }
    menuBtn->stopActionByTag(kMenuPulseTag);
    auto* pulse = RepeatForever::create(pressPulse(0.2f, 0.9f, fx, fy));
    pulse->setTag(kMenuPulseTag);
    menuBtn->runAction(pulse);
}

// ---- Rate and sound ---------------------------------------------------------------------------

void setting_panel::shareAction() {
    AudioEngine::instance().playEffect("tap button.mp3", false, 1.0f, 0.0f, 1.0f);
    BridgeClass::RateGame();
}

void setting_panel::soundAction() {
    AudioEngine::instance().playEffect("tap button.mp3", false, 1.0f, 0.0f, 1.0f);
    panelSoundBtn->runAction(pressPulse(0.1f, 0.9f, game::fitX(), game::fitY()));
    if (isSound == 1) {
        panelSoundBtn->setNormalImage("Btn_sound_off.png");
        panelSoundBtn->setSelectedImage("Btn_sound_off.png");
        isSound = 0;
    } else {
        panelSoundBtn->setNormalImage("Btn_sound_on.png");
        panelSoundBtn->setSelectedImage("Btn_sound_on.png");
        isSound = 1;
    }
    applySoundVolumes();
}

// ---- Back key ---------------------------------------------------------------------------------

void setting_panel::KeyBackOn() { setKeyboardEnabled(true); }

void setting_panel::onExit() {
    // Gone with its scene: its guard must not outlive it, and its popups no longer hold touches.
    game::clearLeavingGuard(this);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->clearModalRoot(this);
    dispatcher->clearModalRoot(exitLayer);
    Layer::onExit();
}

void setting_panel::onKeyReleased(int keyCode) {
    if (keyCode != KeyCode::KEY_BACK) return;
    if (isExitPopupVisible)
        closeExitPopup();
    else
        levelAction();
}
