#include "engine/row_workers.h"

#include <algorithm>

namespace zel {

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

bool RowWorkers::claim(std::uint64_t generation, int& first, int& end) {
    if (generation != generation_ || !job_ || next_ >= rows_) return false;
    first = next_;
    end = std::min(rows_, next_ + band_);
    next_ = end;
    return true;
}

void RowWorkers::finishBand() {
    if (--unfinished_ == 0) done_.notify_all();
}

void RowWorkers::helper() {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = generation_;
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        int first = 0, end = 0;
        while (claim(seen, first, end)) {
            const auto* job = job_;
            lock.unlock();
            (*job)(first, end);
            lock.lock();
            finishBand();
        }
    }
}

void RowWorkers::run(int rows, int band, const std::function<void(int first, int end)>& job) {
    if (rows <= 0) return;
    band = std::max(1, band);
    if (threads_.empty() || rows <= band) {
        for (int first = 0; first < rows; first += band) job(first, std::min(rows, first + band));
        return;
    }
    std::unique_lock lock(mutex_);
    const std::uint64_t generation = ++generation_;
    job_ = &job;
    rows_ = rows;
    band_ = band;
    next_ = 0;
    unfinished_ = (rows + band - 1) / band;
    wake_.notify_all();
    int first = 0, end = 0;
    while (claim(generation, first, end)) {
        lock.unlock();
        job(first, end);
        lock.lock();
        finishBand();
    }
    done_.wait(lock, [&] { return unfinished_ == 0; });
    job_ = nullptr;
}

} // namespace zel
