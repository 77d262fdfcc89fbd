// The common shape of every screen: one layer in one scene, the skeleton members every screen
// class repeats, the screen-fit factors, and the spoken praise and disappointment sounds.
#pragma once

#include "engine/director.h"
#include "engine/event.h"
#include "engine/node.h"

#include <functional>
#include <string>

namespace game {

// Screen-fit factors of the window size W × H (design units): fx = W / (W < H ? 768 : 1024),
// fy = H / (W > H ? 768 : 1024). With the fixed design size both are exactly 1; screens still
// multiply authored positions by them so a different design size would carry through.
float fitX();
float fitY();
float fitAverage();

// Where nodes hidden by moving them away wait.
inline const zel::Vec2 kParkingPosition{100000000.0f, 100000000.0f};

// A praise or disappointment draw: an integer uniform over 1..n from the shared generator; values
// 1..count play sounds[value − 1], higher values play nothing.
struct FeedbackTable {
    int n;
    const char* const* sounds;
    int count;
};
extern const FeedbackTable kPraise7;         // the seven praise sounds, 1/7 each
extern const FeedbackTable kPraise12;        // praise 7 times in 12, silence otherwise
extern const FeedbackTable kPraise14;        // praise 7 times in 14
extern const FeedbackTable kWrong4;          // the four disappointment sounds
extern const FeedbackTable kDepreciation3;   // three of them, 1/3 each
// Returns the effect id, 0 when the draw chose silence.
unsigned playFeedback(const FeedbackTable& table);

// What a screen does at creation after its own content: which skeleton steps it takes.
struct SkeletonSteps {
    bool registerTouch = true;       // the single-touch listener on the layer
    bool inputOffAtStart = false;    // Touch_Disable now, Touch_Enable after inputDelay
    float inputDelay = 1.0f;
    bool keyBack = true;             // KeyBackOn after 2 s
    bool bannerFit = true;           // anchor (0.5, 1), banner-fit scale, viewScale every frame
};

class ScreenLayer : public zel::Layer {
public:
    // Global: while off no node receives touches or keys, the panel's buttons and the back key
    // included, until switched on again or until a scene transition ends.
    void Touch_Enable();
    void Touch_Disable();
    void KeyBackOn();
    void Tap_Sound();
    void appriciation();
    void wrong_appriciation();
    // Follows the host's banner: the layer's vertical scale is the banner fit factor.
    virtual void viewScale();

    // The touch being handled, in the layer's own space (the layer may be squeezed by the banner
    // fit, so hit tests must use this point and not the raw location).
    zel::Vec2 touchPoint;

protected:
    ScreenLayer() = default;
    // The common creation steps, run at the end of the screen's init.
    void applySkeleton(const SkeletonSteps& steps);
    void setPraise(const FeedbackTable& t) { praise_ = &t; }
    void setDisappointment(const FeedbackTable& t) { wrong_ = &t; }

    // Touch callbacks, after touchPoint has been set. Began claims the touch by default.
    virtual bool onTouchBegan(zel::Touch*) { return true; }
    virtual void onTouchMoved(zel::Touch*) {}
    virtual void onTouchEnded(zel::Touch*) {}
    virtual void onTouchCancelled(zel::Touch*) {}
    // The back key (engine code 6); other keys never reach it.
    virtual void onBackKey() {}
    void onKeyReleased(int keyCode) override;

    // True when the node's bounding box (in the layer's space) holds the touch point.
    bool hits(const zel::Node* node) const;

private:
    void setTouchPoint(zel::Touch* t);
    const FeedbackTable* praise_ = &kPraise7;
    const FeedbackTable* wrong_ = &kWrong4;
};

// createScene for screen class T: an empty scene, then one layer of T if its creation succeeds.
template <class T>
zel::Scene* createScreenScene() {
    zel::Scene* scene = zel::Scene::create();
    if (T* layer = zel::createNode<T>()) scene->addChild(layer);
    return scene;
}

// Screens reach each other through createScene factories registered by class name, so a screen
// can ask for one that is built elsewhere in the game without depending on its header.
using SceneFactory = zel::Scene* (*)();
void registerScreen(const std::string& className, SceneFactory factory);
bool isScreenRegistered(const std::string& className);
// A new scene of the screen `className`; a screen this build lacks is logged, and an empty scene
// stands in for it.
zel::Scene* createScreen(const std::string& className);
// Replaces the running scene with a new screen of `className`. A screen this build lacks is
// logged, and input is switched back on so that the child is not left on a frozen screen.
// The leaving guard, if one is set, runs first, before the next screen is built.
void replaceWithScreen(const std::string& className, const zel::Transition& transition);

// What the running screen has asked of the host and must put back before any other screen starts
// (the exit popup's rectangle advert in place of the banner): replaceWithScreen runs it once, then
// forgets it. One at a time; `owner` clears only its own, so a screen fading out cannot drop the
// guard of the one coming in.
void setLeavingGuard(const void* owner, std::function<void()> undo);
void clearLeavingGuard(const void* owner);

} // namespace game

// Registers T under its class name when the program starts.
#define ZELVORA_REGISTER_SCREEN(T)                                                     \
    namespace {                                                                         \
    const bool registered_##T = (game::registerScreen(#T, &T::createScene), true);       \
    }
