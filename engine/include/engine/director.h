// The director: design resolution, the fixed frame, scene replacement with transitions, input
// queueing and the animation loop switch.
#pragma once

#include "engine/event.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/scheduler.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <map>
#include <vector>

namespace zel {

class Node;
class Scene;

enum class ResolutionPolicy { EXACT_FIT };

// The platform's view: a device frame in pixels shown with a design resolution.
class GLView : public Ref {
public:
    static GLView* create(const std::string& viewName);
    static GLView* createWithRect(const std::string& viewName, const Rect& rect);
    const std::string& getViewName() const { return name_; }
    void setFrameSize(float w, float h) { frame_ = {w, h}; }
    const Size& getFrameSize() const { return frame_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return design_; }
    // Exact fit: x and y are stretched independently.
    float getScaleX() const { return frame_.width > 0 ? frame_.width / design_.width : 1; }
    float getScaleY() const { return frame_.height > 0 ? frame_.height / design_.height : 1; }
    Vec2 viewToDesign(Vec2 viewPixels) const;
    Vec2 designToView(Vec2 design) const;

private:
    GLView() = default;
    std::string name_;
    Size frame_{768, 1024};
    Size design_{768, 1024};
};

struct Transition {
    enum class Kind { None, Fade, SlideInR };
    Kind kind = Kind::None;
    float duration = 0;
    static Transition none() { return {}; }
    static Transition fade(float seconds) { return {Kind::Fade, seconds}; }
    static Transition slideInR(float seconds) { return {Kind::SlideInR, seconds}; }
    const char* name() const;
};

// Something that draws the running scene. Drawing never changes the game's state.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void drawFrame(Scene* running, Scene* outgoing, float transitionProgress, const Transition& t) = 0;
};

class Director {
public:
    static Director* getInstance();

    // --- View and resolution -------------------------------------------------------------
    GLView* getOpenGLView() const { return view_.get(); }
    void setOpenGLView(GLView* view);
    Size getWinSize() const;
    Size getVisibleSize() const { return getWinSize(); }
    Vec2 getVisibleOrigin() const { return {}; }
    void setDisplayStats(bool show) { displayStats_ = show; }
    bool isDisplayStats() const { return displayStats_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }

    // --- Scenes --------------------------------------------------------------------------
    // Runs the first scene at once, without a transition.
    void runWithScene(Scene* scene);
    // The replacement starts at the end of the current frame. One asked for while a transition
    // runs waits for it to end; none is ever dropped.
    void replaceScene(Scene* scene, const Transition& transition = Transition::none());
    // The scene on screen; during a transition, the incoming one.
    Scene* getRunningScene() const { return running_.get(); }
    Scene* getOutgoingScene() const { return outgoing_.get(); }
    bool isInTransition() const { return outgoing_ != nullptr; }
    bool hasPendingReplacement() const { return !pending_.empty(); }

    // --- Frame ---------------------------------------------------------------------------
    // One fixed frame: input, timers, actions, posted tasks, transitions, drawing, then the
    // nodes released during the frame are freed. Does nothing while the loop is stopped.
    void mainLoop();
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    std::uint64_t getTotalFrames() const { return frames_; }
    // Runs at the start of every frame, after its input and before its timers, with the frame's
    // number: where a stand-in for the outside world (the desktop's simulated host) makes what it
    // reports happen on a chosen frame, whatever threads it uses, so that runs repeat exactly.
    // One hook; an empty one removes it, and so does reset().
    void setFrameStartHook(std::function<void(std::uint64_t frame)> hook) { frameStartHook_ = std::move(hook); }
    double getTime() const { return static_cast<double>(frames_) * interval_; }

    Scheduler* getScheduler() { return &scheduler_; }
    ActionManager* getActionManager() { return &actions_; }
    EventDispatcher* getEventDispatcher() { return &dispatcher_; }

    // --- Input (view pixels, origin top left); delivered at the start of the next frame ----
    void handleTouchBegin(int id, float viewX, float viewY);
    void handleTouchMove(int id, float viewX, float viewY);
    void handleTouchEnd(int id, float viewX, float viewY);
    void handleTouchCancel(int id, float viewX, float viewY);
    // Labels touch `id` as finger `finger` in the event log's "touch" records until it ends
    // (unlabelled touches are finger 0).
    void labelTouchFinger(int id, int finger) { fingerOf_[id] = finger; }
    void handleKeyReleased(int keyCode);
    void handleKeyPressed(int keyCode);
    // Whether finger `id` is down: its touch has begun and neither ended nor been cancelled, as
    // delivered so far, whether or not dispatch was on to pass the phases to any listener.
    bool isTouchDown(int id) const;

    void setRenderer(FrameRenderer* r) { renderer_ = r; }
    FrameRenderer* getRenderer() const { return renderer_; }

    // Ends every scene, timer, action and listener and frees them: a fresh engine for the next
    // launch (tests boot the game many times in one process).
    void reset();

private:
    Director();
    void startReplacement();
    void finishTransition();
    void deliverInput();

    struct InputEvent {
        enum class Kind { TouchBegin, TouchMove, TouchEnd, TouchCancel, KeyPress, KeyRelease } kind;
        int id;
        Vec2 view;
    };
    std::map<int, int> fingerOf_;
    struct Pending {
        RefPtr<Scene> scene;
        Transition transition;
    };

    RefPtr<GLView> view_;
    RefPtr<Scene> running_, outgoing_;
    std::deque<Pending> pending_;
    Transition transition_;
    double transitionElapsed_ = 0;
    std::vector<InputEvent> input_;
    std::vector<Touch> touches_;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher dispatcher_;
    FrameRenderer* renderer_ = nullptr;
    std::function<void(std::uint64_t)> frameStartHook_;
    double interval_ = 1.0 / 60.0;
    std::uint64_t frames_ = 0;
    bool animating_ = true;
    bool displayStats_ = false;
};

} // namespace zel
