/*
 * Collects tasks under a mutex, so that any thread may post them, and runs them in posting order
 * on the thread that calls runPending().
 */
#include "engine/task_queue.h"

namespace zel {

MainThreadQueue& MainThreadQueue::instance() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void MainThreadQueue::runPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    // The lock is released by now, so a task may call post(); its new task waits for the next
    // runPending().
    for (auto& task : batch) task();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void MainThreadQueue::clear() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

} // namespace zel
