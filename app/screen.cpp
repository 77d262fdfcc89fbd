/*
 * Gives the screens their common ground: scale factors, random spoken feedback, the touch, key and
 * banner set-up of ScreenLayer, and the change from one screen to the next. Screens are known by
 * class name in a map of factories, filled by registerScreen. replaceWithScreen looks up the name,
 * runs the undo left by the current leaving guard, builds the new scene and hands it to the
 * director. A name must be registered before it is asked for; an unknown one leaves the current
 * scene in place.
 */
#include "app/screen.h"

#include "app/bridge.h"
#include "app/effects.h"
#include "engine/audio.h"
#include "engine/event_log.h"
#include "engine/random.h"

#include <map>
#include <utility>

namespace game {

float fitX() {
    zel::Size s = zel::Director::getInstance()->getWinSize();
    // The reference size turns with the window: 768x1024 upright, 1024x768 lying. A 1280x720
    // window gives fitX 1280 / 1024 = 1.25, fitY 720 / 768 = 0.9375 and an average of about 1.09.
    // A square window is measured against 1024 both ways.
    return s.width / (s.width < s.height ? 768.0f : 1024.0f);
}

float fitY() {
    zel::Size s = zel::Director::getInstance()->getWinSize();
    return s.height / (s.width > s.height ? 768.0f : 1024.0f);
}

float fitAverage() { return (fitX() + fitY()) / 2; }

namespace {
const char* const kPraiseSounds[] = {"amzing.mp3",  "Excellent.mp3", "GOOD_JOB.mp3", "owsome.mp3",
                                     "perfect.mp3", "Vary_Good.mp3", "Well_Done.mp3"};
const char* const kWrongSounds[] = {"No.mp3", "ohono.mp3", "wrong_ans123.mp3", "girl-oops-try-again.mp3"};
} // namespace

const FeedbackTable kPraise7{7, kPraiseSounds, 7};
// The first number is the top of the roll, the last the count of sounds; rolls above the count
// stay silent. Here 7 of 12 values speak, in kPraise14 7 of 14, in kPraise7 all of them.
const FeedbackTable kPraise12{12, kPraiseSounds, 7};
const FeedbackTable kPraise14{14, kPraiseSounds, 7};
const FeedbackTable kWrong4{4, kWrongSounds, 4};
// Shares the list of kWrong4 but stops after three, so the fourth sound is never played from this
// table. The order of kWrongSounds therefore matters.
const FeedbackTable kDepreciation3{3, kWrongSounds, 3};

// Returns the effect's id, or 0 when the roll means silence. With kPraise12 a roll of 3 plays
// sounds[2], "GOOD_JOB.mp3", and a roll of 8 plays nothing.
unsigned playFeedback(const FeedbackTable& table) {
    int value = zel::random::randomInt(1, table.n);
    if (value < 1 || value > table.count) return 0;
    return zel::AudioEngine::instance().playEffect(table.sounds[value - 1], false, 1.0f, 0.0f, 1.0f);
}

// ---- ScreenLayer ------------------------------------------------------------------------------

void ScreenLayer::Touch_Enable() { zel::Director::getInstance()->getEventDispatcher()->setEnabled(true); }
// Switches the director's one dispatcher, not just this layer's listener, so it needs a matching
// Touch_Enable.
void ScreenLayer::Touch_Disable() { zel::Director::getInstance()->getEventDispatcher()->setEnabled(false); }
void ScreenLayer::KeyBackOn() { setKeyboardEnabled(true); }
void ScreenLayer::Tap_Sound() { game::playTapSound(); }
void ScreenLayer::appriciation() { playFeedback(*praise_); }
void ScreenLayer::wrong_appriciation() { playFeedback(*wrong_); }
void ScreenLayer::viewScale() { setScaleY(BridgeClass::scaleMyView()); }

void ScreenLayer::onKeyReleased(int keyCode) {
    if (keyCode == zel::KeyCode::KEY_BACK) onBackKey();
}

void ScreenLayer::setTouchPoint(zel::Touch* t) { touchPoint = convertToNodeSpace(t->getLocation()); }

bool ScreenLayer::hits(const zel::Node* node) const {
    // Tests the point stored by the latest setTouchPoint, so that has to run first for the current
    // touch. A null node is never hit.
    return node && node->getBoundingBox().containsPoint(touchPoint);
}

void ScreenLayer::applySkeleton(const SkeletonSteps& steps) {
    if (steps.registerTouch) {
        auto* listener = zel::EventListenerTouchOneByOne::create();
        // Each of the four callbacks stores the touch point before calling the screen's handler,
        // so hits already works on the new position inside it.
        listener->onTouchBegan = [this](zel::Touch* t, zel::Event*) {
            setTouchPoint(t);
            return onTouchBegan(t);
        };
        listener->onTouchMoved = [this](zel::Touch* t, zel::Event*) {
            setTouchPoint(t);
            onTouchMoved(t);
        };
        listener->onTouchEnded = [this](zel::Touch* t, zel::Event*) {
            setTouchPoint(t);
            onTouchEnded(t);
        };
        listener->onTouchCancelled = [this](zel::Touch* t, zel::Event*) {
            setTouchPoint(t);
            onTouchCancelled(t);
        };
        zel::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    }
    if (steps.inputOffAtStart) {
        Touch_Disable();
        // Runs on this layer's own schedule; until it fires, input stays off for the whole
        // dispatcher.
        scheduleOnce([this](float) { Touch_Enable(); }, steps.inputDelay, "Touch_Enable");
    }
    if (steps.keyBack) scheduleOnce([this](float) { KeyBackOn(); }, 2.0f, "KeyBackOn");
    if (steps.bannerFit) {
        // Anchored at the top centre, a factor below 1 squeezes the layer towards the top and
        // leaves the bottom strip to the host's banner.
        setAnchorPoint({0.5f, 1.0f});
        setScaleY(BridgeClass::scaleMyView());
        // The factor is read again on every tick, so the layer follows it when it changes after
        // the start.
        schedule([this](float) { viewScale(); }, "viewScale");
    }
}

// ---- Screen registry --------------------------------------------------------------------------

namespace {
// Built on first use, so screens can register during static initialisation, whatever order the
// source files are initialised in.
std::map<std::string, SceneFactory>& registry() {
    static std::map<std::string, SceneFactory> r;
    return r;
}
} // namespace

// Registering a name again replaces its factory.
void registerScreen(const std::string& className, SceneFactory factory) { registry()[className] = factory; }

bool isScreenRegistered(const std::string& className) { return registry().count(className) > 0; }

// An unknown name yields an empty scene, so the caller still gets something to show. Unlike
// replaceWithScreen, this does not run the leaving guard.
zel::Scene* createScreen(const std::string& className) {
    auto it = registry().find(className);
    if (it != registry().end()) return it->second();
    zel::logDebug("screen not in this build: " + className);
    return zel::Scene::create();
}

namespace {
struct LeavingGuard {
    // Compared as an identity only and never dereferenced, so it may be the address of an object
    // that is already gone.
    const void* owner = nullptr;
    std::function<void()> undo;
};
// Never destroyed: the host may end the process from a thread of its own, and a destructor run
// there would race the game's thread for it.
LeavingGuard& leavingGuard() {
    static LeavingGuard* guard = new LeavingGuard;
    return *guard;
}
} // namespace

// There is a single slot: a new guard replaces the old one without running its undo.
void setLeavingGuard(const void* owner, std::function<void()> undo) { leavingGuard() = {owner, std::move(undo)}; }

void clearLeavingGuard(const void* owner) {
    // An old screen that clears late must not remove the guard a newer screen has set meanwhile.
    if (leavingGuard().owner == owner) leavingGuard() = {};
}

void replaceWithScreen(const std::string& className, const zel::Transition& transition) {
    auto it = registry().find(className);
    if (it == registry().end()) {
        zel::EventLog::instance().add("replace", {{"class", className},
                                                  {"transition", std::string(transition.name())},
                                                  {"duration", static_cast<double>(transition.duration)},
                                                  {"missing", true}});
        zel::logDebug("screen not in this build: " + className);
        // The current screen stays, so input comes back on; had the screen switched it off before
        // leaving, it would no longer react. The leaving guard is also left in place, since nobody
        // leaves.
        zel::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        return;
    }
    // Taken out before it runs: the undo may well clear it itself.
    if (auto undo = std::exchange(leavingGuard(), {}).undo) undo();
    // The factory runs after the undo, so the new screen is built on the state the undo has
    // restored.
    zel::Director::getInstance()->replaceScene(it->second(), transition);
}

} // namespace game
