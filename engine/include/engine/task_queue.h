// Tasks posted from any thread, run on the main thread at their place in the frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace zel {

class MainThreadQueue {
public:
    static MainThreadQueue& instance();

    // Thread-safe. The task runs on the main thread during a later frame, never inside post().
    void post(std::function<void()> task);
    // Main thread only: runs what was posted before the call; tasks posted meanwhile wait a frame.
    void runPending();
    std::size_t pending() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

} // namespace zel
