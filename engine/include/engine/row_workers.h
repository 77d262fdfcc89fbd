// A few threads that share out one job by bands of rows, the calling thread taking bands too, for
// per-frame pixel work (drawing a frame's large images, scaling the frame to the window). Bands are handed out one at a time, so a
// helper the system does not run for a while delays the job by one band at most: on a busy
// machine the caller simply does more of them itself.
#pragma once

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
    // and returns when all are done. Bands must not share what they write.
    void run(int rows, int band, const std::function<void(int first, int end)>& job);

    int helpers() const { return static_cast<int>(threads_.size()); }
    // Helpers for this machine: a few, leaving a processor for everything else; none where the
    // build has no threads (the web module's thread calls run their work where they are made).
    static int forThisMachine();

private:
    bool claim(std::uint64_t generation, int& first, int& end);  // with mutex_ held
    void finishBand();                                           // with mutex_ held
    void helper();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    bool stop_ = false;
    std::uint64_t generation_ = 0;  // one a job, so a helper never takes a band of another
    const std::function<void(int, int)>* job_ = nullptr;
    int rows_ = 0, band_ = 1, next_ = 0, unfinished_ = 0;
};

} // namespace zel
