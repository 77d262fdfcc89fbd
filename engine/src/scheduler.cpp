// Timers and the action runner. Both keep flat vectors in the order things were added and mark
// entries dead instead of erasing them while a pass runs, so callbacks may add or remove freely.
#include "engine/scheduler.h"

#include "engine/action.h"
#include "engine/node.h"

#include <algorithm>

namespace zel {

// ---- Scheduler --------------------------------------------------------------------------------

void Scheduler::schedule(Callback cb, Node* owner, const std::string& key, double interval, unsigned repeat,
                         double delay) {
    unschedule(owner, key);
    entries_.push_back({owner, key, std::move(cb), std::max(interval, 0.0), std::max(delay, 0.0), 0.0, repeat, 0,
                        currentFrame_, false});
}

void Scheduler::unschedule(Node* owner, const std::string& key) {
    for (auto& e : entries_)
        if (!e.dead && e.owner == owner && e.key == key) e.dead = true;
}

void Scheduler::unscheduleAll(Node* owner) {
    for (auto& e : entries_)
        if (e.owner == owner) e.dead = true;
}

bool Scheduler::isScheduled(const Node* owner, const std::string& key) const {
    for (const auto& e : entries_)
        if (!e.dead && e.owner == owner && e.key == key) return true;
    return false;
}

std::size_t Scheduler::size() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

void Scheduler::clear() {
    if (updating_) {
        for (auto& e : entries_) e.dead = true;
    } else {
        entries_.clear();
    }
}

void Scheduler::update(float dt, std::uint64_t frame) {
    currentFrame_ = frame;
    ++updating_;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry* e = &entries_[i];
        if (e->dead || e->addedFrame >= frame) continue;
        if (e->owner && !e->owner->isRunning()) continue;
        e->elapsed += dt;
        const double due = e->calls == 0 ? (e->delay > 0 ? e->delay : e->interval) : e->interval;
        if (e->elapsed + kTimeEpsilon < due) continue;
        e->elapsed = std::max(0.0, e->elapsed - due);
        ++e->calls;
        const bool last = e->repeat != Node::REPEAT_FOREVER && e->calls > e->repeat;
        if (last) e->dead = true;
        // The callback may schedule more entries (reallocating the vector) or destroy the owner's
        // subtree; keep the owner alive and the callback object out of the vector while it runs.
        RefPtr<Node> keep(e->owner);
        Callback cb = e->cb;
        cb(static_cast<float>(e->interval > 0 ? e->interval : dt));
    }
    --updating_;
    if (!updating_)
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                       entries_.end());
}

// ---- ActionManager ----------------------------------------------------------------------------

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    // An action object runs on one target at a time; restarting it moves it. The old run ends
    // like any removal, with stop(), so the step it was in (a sound, a frame) is told.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].dead && entries_[i].action.get() == action) kill(entries_[i]);
    entries_.push_back({target, RefPtr<Action>(action), currentFrame_, false});
    ++target->runningActions_;
    action->startWithTarget(target);
}

void ActionManager::kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    --e.target->runningActions_;
    // stop() may run game code (a sound action stops its sound); hold the action meanwhile.
    RefPtr<Action> action = e.action;
    if (action->getTarget()) action->stop();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    // Index-based: stop() may add actions and reallocate the vector.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].target == target && !entries_[i].dead) kill(entries_[i]);
}

void ActionManager::removeAction(Action* action) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].action.get() == action && !entries_[i].dead) kill(entries_[i]);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].target == target && !entries_[i].dead && entries_[i].action->getTag() == tag) {
            kill(entries_[i]);
            return;
        }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const auto& e : entries_)
        if (e.target == target && !e.dead && e.action->getTag() == tag) return e.action.get();
    return nullptr;
}

std::size_t ActionManager::size() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

void ActionManager::clear() {
    for (std::size_t i = 0; i < entries_.size(); ++i) kill(entries_[i]);
    if (!updating_) entries_.clear();
}

void ActionManager::compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                   entries_.end());
}

void ActionManager::update(float dt, std::uint64_t frame) {
    currentFrame_ = frame;
    ++updating_;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].dead || entries_[i].addedFrame >= frame) continue;
        Node* target = entries_[i].target;
        if (!target->isRunning()) continue;
        RefPtr<Node> keepTarget(target);
        RefPtr<Action> action = entries_[i].action;
        action->step(dt);
        // The step may have stopped this action (or all of the target's) through game code.
        if (!entries_[i].dead && action->isDone()) kill(entries_[i]);
    }
    --updating_;
    if (!updating_) compact();
}

} // namespace zel
