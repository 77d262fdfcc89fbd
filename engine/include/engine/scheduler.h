// Timers and the per-node action runner, both stepped by the director's fixed frame.
#pragma once

#include "engine/action.h"
#include "engine/ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zel {

class Action;
class Node;

// Seconds that count as "reached" early, so a 2 s timer fires on frame 120 despite rounding.
inline constexpr double kTimeEpsilon = 1e-4;

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    // Entries fire in the order they were scheduled. An entry made during a frame starts counting
    // with the next frame, so "t seconds from now" means t·60 frames from now. A null owner runs
    // always; a node's entries advance only while the node is running.
    //
    // One entry per owner and key: scheduling a key that is still pending replaces that entry, so
    // the new callback, interval and delay count from now and the earlier one never fires. The
    // screens rely on it to push a deadline out (a lost picture switches input off and plans its
    // return 2 s later, over a hint's 0.6 s one still pending). Where the first one must stand
    // (a button that leaves on its first tap), the caller checks isScheduled first.
    void schedule(Callback cb, Node* owner, const std::string& key, double interval, unsigned repeat, double delay);
    void unschedule(Node* owner, const std::string& key);
    void unscheduleAll(Node* owner);
    bool isScheduled(const Node* owner, const std::string& key) const;
    // Marks the frame that is starting, so entries made from here on wait for the next one.
    void beginFrame(std::uint64_t frame) { currentFrame_ = frame; }
    void update(float dt, std::uint64_t frame);
    void clear();
    std::size_t size() const;

private:
    struct Entry {
        Node* owner;
        std::string key;
        Callback cb;
        double interval, delay, elapsed;
        unsigned repeat;       // extra calls after the first; REPEAT_FOREVER for endless
        unsigned calls;
        std::uint64_t addedFrame;
        bool dead;
    };
    std::vector<Entry> entries_;
    std::uint64_t currentFrame_ = 0;
    int updating_ = 0;
};

class ActionManager {
public:
    void addAction(Action* action, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    void beginFrame(std::uint64_t frame) { currentFrame_ = frame; }
    void update(float dt, std::uint64_t frame);
    void clear();
    std::size_t size() const;

private:
    struct Entry {
        Node* target;
        RefPtr<Action> action;
        std::uint64_t addedFrame;
        bool dead;
    };
    void kill(Entry& e);
    void compact();
    std::vector<Entry> entries_;
    std::uint64_t currentFrame_ = 0;
    int updating_ = 0;
};

} // namespace zel
