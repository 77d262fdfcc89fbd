#include "engine/row_workers.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zel {

namespace {

// How long a helper watches for the next job before it sleeps.
constexpr auto kWatch = std::chrono::microseconds(40);

// A pause between looks at a value another thread is about to change: at first a pause of the
// processor's, then the processor given up to whatever else is waiting for it (the display
// server, the thread holding the band being waited for), so watching never starves them.
inline void relax(int& looks) {
    if (++looks < 64) {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#elif defined(__aarch64__) || defined(__arm__)
        asm volatile("yield");
#endif
    } else {
        std::this_thread::yield();
    }
}

} // namespace

RowWorkers::RowWorkers(int helpers) {
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { helper(); });
}

RowWorkers::~RowWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

int RowWorkers::forThisMachine() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 0;
#else
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 0, 3);
#endif
}

void RowWorkers::work() {
    for (int b; (b = next_.fetch_add(1)) < bands_;) {
        const int first = b * band_;
        (*job_)(first, std::min(rows_, first + band_));
        finished_.fetch_add(1);
    }
}

void RowWorkers::helper() {
    std::uint64_t seen = 0;
    for (;;) {
        // Watch for a job, then sleep until one is posted.
        const auto since = std::chrono::steady_clock::now();
        int looks = 0;
        while (posted_.load() == seen && !stop_.load()) {
            relax(looks);
            if (looks % 16 == 0 && std::chrono::steady_clock::now() - since > kWatch) {
                std::unique_lock lock(mutex_);
                sleepers_.fetch_add(1);
                wake_.wait(lock, [&] { return stop_.load() || posted_.load() != seen; });
                sleepers_.fetch_sub(1);
                break;
            }
        }
        if (stop_.load()) return;
        // Counted inside before the job is looked at, and the job looked at only once it is
        // whole (an even count): run() neither rewrites a job nor returns while a helper may be
        // reading it.
        inside_.fetch_add(1);
        const std::uint64_t now = posted_.load();
        if (now != seen && now % 2 == 0) {
            seen = now;
            work();
        }
        inside_.fetch_sub(1);
    }
}

void RowWorkers::run(int rows, int band, const std::function<void(int first, int end)>& job) {
    if (rows <= 0) return;
    band = std::max(1, band);
    // A second caller while a job is out (two threads drawing with one set of helpers) does its
    // bands itself rather than overwrite the job the helpers are reading.
    if (threads_.empty() || rows <= band || running_.exchange(true)) {
        for (int first = 0; first < rows; first += band) job(first, std::min(rows, first + band));
        return;
    }
    // An odd count while the job is written; a helper still leaving the last one (it found no
    // band left) is let out first.
    posted_.fetch_add(1);
    int looks = 0;
    while (inside_.load() != 0) relax(looks);
    job_ = &job;
    rows_ = rows;
    band_ = band;
    bands_ = (rows + band - 1) / band;
    next_.store(0);
    finished_.store(0);
    posted_.fetch_add(1);
    if (sleepers_.load() > 0) {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
    }
    work();
    // The bands the helpers took are short; then none of them looks at the job any more.
    looks = 0;
    while (finished_.load() < bands_) relax(looks);
    while (inside_.load() != 0) relax(looks);
    running_.store(false);
}

} // namespace zel
