// A few threads that share out one job by bands of rows, the calling thread taking bands too, for
// per-frame pixel work (drawing a frame's large images, scaling the frame to the window). Bands
// are handed out one at a time, so a helper the system does not run for a while delays the job by
// one band at most: on a busy machine the caller simply does more of them itself.
//
// A frame's jobs come a few at a time, a fraction of a millisecond apart, so a helper that has
// just finished one watches for the next for a short while before it sleeps: waking a sleeping
// thread costs tens of microseconds, as much as a small job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zel {

class RowWorkers {
public:
    // `helpers` threads besides the caller; 0 runs every band on the caller.
    explicit RowWorkers(int helpers);
    ~RowWorkers();
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    // Calls job(first, end) for every band of `band` rows in [0, rows), on any of the threads,
    // and returns when all are done. Bands must not share what they write. Meant for one caller
    // at a time; another that comes while a job is out runs its own bands alone.
    void run(int rows, int band, const std::function<void(int first, int end)>& job);

    int helpers() const { return static_cast<int>(threads_.size()); }
    // Helpers for this machine: a few, leaving a processor for everything else; none where the
    // build has no threads (the web module's thread calls run their work where they are made).
    static int forThisMachine();

private:
    void helper();
    // Takes bands of the posted job until none is left.
    void work();

    std::vector<std::thread> threads_;
    // The job, written by run() while no helper is inside one and published by `posted_`.
    const std::function<void(int, int)>* job_ = nullptr;
    int rows_ = 0, band_ = 1, bands_ = 0;
    std::atomic<std::uint64_t> posted_{0};  // one a job
    std::atomic<int> next_{0}, finished_{0};  // bands taken, bands done
    std::atomic<int> inside_{0};              // helpers looking at the job
    std::atomic<bool> running_{false};        // a caller's job is out
    // Sleeping helpers wait here.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<int> sleepers_{0};
    std::atomic<bool> stop_{false};
};

} // namespace zel
