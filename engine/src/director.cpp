// The fixed frame and scene replacement.
#include "engine/director.h"

#include "engine/event_log.h"
#include "engine/node.h"
#include "engine/task_queue.h"

#include <algorithm>

namespace zel {

// ---- GLView -----------------------------------------------------------------------------------

GLView* GLView::create(const std::string& viewName) {
    auto* v = new GLView();
    v->name_ = viewName;
    // The caller gets no reference of its own, so the view must be retained before the pool is
    // next drained; setOpenGLView() does that.
    v->autorelease();
    return v;
}

GLView* GLView::createWithRect(const std::string& viewName, const Rect& rect) {
    GLView* v = create(viewName);
    v->setFrameSize(rect.size.width, rect.size.height);
    return v;
}

void GLView::setDesignResolutionSize(float w, float h, ResolutionPolicy) {
    // A size that is not positive is ignored, which also keeps the conversions below from dividing
    // by zero. The policy has no effect here.
    if (w > 0 && h > 0) design_ = {w, h};
}

// Scales to design units and turns the y axis over, since view y runs down and design y runs up.
// With a 384 x 512 frame and a 768 x 1024 design, (100, 100) becomes (200, 824).
Vec2 GLView::viewToDesign(Vec2 p) const {
    // Until a frame size is set the design size stands in for it, giving a scale of 1.
    float fw = frame_.width > 0 ? frame_.width : design_.width;
    float fh = frame_.height > 0 ? frame_.height : design_.height;
    return {p.x * design_.width / fw, (fh - p.y) * design_.height / fh};
}

Vec2 GLView::designToView(Vec2 p) const {
    float fw = frame_.width > 0 ? frame_.width : design_.width;
    float fh = frame_.height > 0 ? frame_.height : design_.height;
    // The inverse of viewToDesign(): with the same sizes, (200, 824) goes back to (100, 100).
    return {p.x * fw / design_.width, fh - p.y * fh / design_.height};
}

const char* Transition::name() const {
    switch (kind) {
    case Kind::Fade: return "fade";
    case Kind::SlideInR: return "slide";
    case Kind::None: break;
    }
    return "none";
}

// ---- Director ---------------------------------------------------------------------------------

Director* Director::getInstance() {
    // Never destroyed: nodes still alive at exit call back into it from their destructors.
    static Director* d = [] {
        auto* dir = new Director();
        // From here on, log entries are timed by this clock. The lambda keeps the pointer because
        // calling getInstance() while the static is still being set up would re-enter it.
        EventLog::instance().setClock([dir] { return dir->getTime(); });
        return dir;
    }();
    return d;
}

Director::Director() = default;

void Director::setOpenGLView(GLView* view) { view_ = RefPtr<GLView>(view); }

Size Director::getWinSize() const { return view_ ? view_->getDesignResolutionSize() : Size(768, 1024); }

// Only the first scene starts at once. When one is already running, the call becomes a queued
// replacement without entering anything here.
void Director::runWithScene(Scene* scene) {
    if (!scene || running_) {
        if (scene) replaceScene(scene);
        return;
    }
    running_ = RefPtr<Scene>(scene);
    EventLog::instance().add("replace", {{"class", scene->screenClassName()}, {"transition", std::string("none")}, {"duration", 0.0}});
    scene->onEnter();
    EventLog::instance().add("scene", {{"class", scene->screenClassName()}});
}

void Director::replaceScene(Scene* scene, const Transition& transition) {
    if (!scene) return;
    // "replace" is logged when a change is asked for, "scene" when the new scene has taken over;
    // waiting and the transition lie between them.
    EventLog::instance().add("replace", {{"class", scene->screenClassName()},
                                         {"transition", std::string(transition.name())},
                                         {"duration", static_cast<double>(transition.duration)}});
    pending_.push_back({RefPtr<Scene>(scene), transition});
}

void Director::startReplacement() {
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    if (!running_) {
        running_ = next.scene;
        running_->onEnter();
        EventLog::instance().add("scene", {{"class", running_->screenClassName()}});
        return;
    }
    // A duration of zero or less is treated as no transition, so the progress division in
    // mainLoop() never meets a zero.
    if (next.transition.kind == Transition::Kind::None || next.transition.duration <= 0) {
        RefPtr<Scene> old = running_;
        running_ = next.scene;
        // In a direct change the old scene leaves before the new one enters; with a transition it
        // is the other way round.
        old->onExit();
        old->cleanup();
        // Freed with the frame's other releases, after every callback of this frame has returned.
        old->retain();
        old->autorelease();
        running_->onEnter();
        EventLog::instance().add("scene", {{"class", running_->screenClassName()}});
        return;
    }
    // The incoming scene starts its timers now; the outgoing one keeps running until the end.
    outgoing_ = running_;
    running_ = next.scene;
    transition_ = next.transition;
    transitionElapsed_ = 0;
    // Event dispatch stays off while two scenes are alive; finishTransition() turns it on again.
    dispatcher_.setEnabled(false);
    // The scene starts one full width to the right, before it enters, and mainLoop() moves it in.
    if (transition_.kind == Transition::Kind::SlideInR) running_->setPosition(getWinSize().width, 0);
    running_->onEnter();
}

void Director::finishTransition() {
    // This reference keeps the old scene alive after outgoing_ is cleared. Clearing it first means
    // that callbacks from onExit() already find the transition over.
    RefPtr<Scene> old = outgoing_;
    outgoing_ = RefPtr<Scene>();
    running_->setPosition(0, 0);
    old->onExit();
    old->cleanup();
    old->retain();
    old->autorelease();
    dispatcher_.setEnabled(true);
    EventLog::instance().add("scene", {{"class", running_->screenClassName()}});
}

// Input is only queued here, in view coordinates, and is delivered at the start of the next frame
// that runs.
void Director::handleTouchBegin(int id, float x, float y) { input_.push_back({InputEvent::Kind::TouchBegin, id, {x, y}}); }
void Director::handleTouchMove(int id, float x, float y) { input_.push_back({InputEvent::Kind::TouchMove, id, {x, y}}); }
void Director::handleTouchEnd(int id, float x, float y) { input_.push_back({InputEvent::Kind::TouchEnd, id, {x, y}}); }
void Director::handleTouchCancel(int id, float x, float y) { input_.push_back({InputEvent::Kind::TouchCancel, id, {x, y}}); }

bool Director::isTouchDown(int id) const {
    return std::any_of(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.getId() == id; });
}
void Director::handleKeyReleased(int code) { input_.push_back({InputEvent::Kind::KeyRelease, code, {}}); }
void Director::handleKeyPressed(int code) { input_.push_back({InputEvent::Kind::KeyPress, code, {}}); }

void Director::deliverInput() {
    if (input_.empty()) return;
    std::vector<InputEvent> batch;
    // Swapping empties the queue first, so input added by a callback waits for the next frame and
    // does not extend this loop.
    batch.swap(input_);
    for (const auto& in : batch) {
        if (in.kind == InputEvent::Kind::KeyPress || in.kind == InputEvent::Kind::KeyRelease) {
            dispatcher_.dispatchKey(in.id, in.kind == InputEvent::Kind::KeyPress);
            continue;
        }
        Touch* touch = nullptr;
        for (auto& t : touches_)
            if (t.getId() == in.id) touch = &t;
        if (in.kind == InputEvent::Kind::TouchBegin) {
            // A second begin with an id that is still down reuses its touch, so each id appears
            // once in the list.
            if (!touch) {
                touches_.emplace_back();
                touch = &touches_.back();
            }
            touch->setTouchInfo(in.id, in.view, true);
        } else {
            if (!touch) continue;  // a move or end without a begin carries no meaning
            touch->setTouchInfo(in.id, in.view, false);
        }
        // Copy: the dispatch must not see the vector change if a callback queues input.
        Touch current = *touch;
        using Phase = EventDispatcher::TouchPhase;
        Phase phase = Phase::Began;
        const char* phaseName = "began";
        switch (in.kind) {
        case InputEvent::Kind::TouchMove: phase = Phase::Moved; phaseName = "moved"; break;
        case InputEvent::Kind::TouchEnd: phase = Phase::Ended; phaseName = "ended"; break;
        case InputEvent::Kind::TouchCancel: phase = Phase::Cancelled; phaseName = "cancelled"; break;
        default: break;
        }
        const Vec2 at = current.getLocation();
        const std::uint64_t taker = dispatcher_.dispatchTouch(phase, &current);
        // What a missed tap needs explaining: where it landed and who, if anyone, took it.
        EventLog::instance().add("touch", {{"phase", std::string(phaseName)},
                                           {"finger", static_cast<std::int64_t>(fingerOf_.count(in.id) ? fingerOf_[in.id] : 0)},
                                           {"x", static_cast<double>(at.x)},
                                           {"y", static_cast<double>(at.y)},
                                           {"node", taker ? LogValue(static_cast<std::int64_t>(taker)) : LogValue(nullptr)}});
        if (in.kind == InputEvent::Kind::TouchEnd || in.kind == InputEvent::Kind::TouchCancel) {
            // Removed only after the dispatch, so isTouchDown() still says yes inside the
            // callbacks for the end of a touch.
            std::erase_if(touches_, [&](const Touch& t) { return t.getId() == in.id; });
            fingerOf_.erase(in.id);
        }
    }
}

// Runs one frame in a fixed order: input, the hook, timers, actions, queued tasks, scene changes,
// drawing, and last the release of pooled objects. Code that runs in one step sees the results of
// the steps before it.
void Director::mainLoop() {
    if (!animating_) return;
    ++frames_;
    // The step is the set interval, not measured time, so the same input gives the same course
    // however fast frames are really run.
    const float dt = static_cast<float>(interval_);
    scheduler_.beginFrame(frames_);
    actions_.beginFrame(frames_);
    deliverInput();
    if (frameStartHook_) frameStartHook_(frames_);
    scheduler_.update(dt, frames_);
    actions_.update(dt, frames_);
    MainThreadQueue::instance().runPending();
    if (outgoing_) {
        transitionElapsed_ += interval_;
        float progress = static_cast<float>(transitionElapsed_ / transition_.duration);
        // Halfway through, with a width of 768, the scene stands at x = 384. The limit of 1 keeps
        // it from sliding past 0 on the last step.
        if (transition_.kind == Transition::Kind::SlideInR)
            running_->setPosition(getWinSize().width * (1.0f - std::min(progress, 1.0f)), 0);
        // Summed intervals pick up rounding errors; the small margin keeps the transition from
        // lasting a frame too long because of them.
        if (transitionElapsed_ + kTimeEpsilon >= transition_.duration) finishTransition();
    }
    // Replacements wait for a running transition; several asked for in one frame run in turn.
    while (!outgoing_ && !pending_.empty()) startReplacement();
    if (renderer_) {
        float progress = outgoing_ ? static_cast<float>(transitionElapsed_ / transition_.duration) : 1.0f;
        renderer_->drawFrame(running_.get(), outgoing_.get(), progress, transition_);
    }
    // Drained after drawing, so objects put in the pool during the frame, such as a replaced
    // scene, live until its end.
    AutoreleasePool::instance().drain();
}

void Director::reset() {
    pending_.clear();
    input_.clear();
    touches_.clear();
    fingerOf_.clear();
    // Both scenes leave before actions, timers and listeners are cleared, so their exit callbacks
    // still find those services working. The queues were emptied first, which drops replacements
    // and input still waiting.
    if (outgoing_) {
        outgoing_->onExit();
        outgoing_->cleanup();
        outgoing_ = RefPtr<Scene>();
    }
    if (running_) {
        running_->onExit();
        running_->cleanup();
        running_ = RefPtr<Scene>();
    }
    actions_.clear();
    scheduler_.clear();
    actions_.beginFrame(0);
    scheduler_.beginFrame(0);
    dispatcher_.removeAllEventListeners();
    dispatcher_.setEnabled(true);
    MainThreadQueue::instance().clear();
    // Frees pooled nodes before the numbering starts again, so the nodes of the next run get their
    // numbers from the beginning.
    AutoreleasePool::instance().drain();
    restartNodeNumbering();
    view_ = RefPtr<GLView>();
    renderer_ = nullptr;
    frameStartHook_ = nullptr;
    frames_ = 0;
    interval_ = 1.0 / 60.0;
    animating_ = true;
    displayStats_ = false;
}

} // namespace zel
