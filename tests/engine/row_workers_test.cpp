// The row workers hand every band of a job to exactly one thread, job after job, and a second
// caller that comes while a job is out still gets all of its own bands.
#include "engine/row_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using zel::RowWorkers;

namespace {

// How many times each row of [0, rows) was covered by the bands of one run. Each band takes
// `busy` at least, so that runs from two threads overlap.
std::vector<int> coverage(RowWorkers& workers, int rows, int band, std::chrono::microseconds busy = {}) {
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
    workers.run(rows, band, [&](int first, int end) {
        EXPECT_LT(first, end);
        EXPECT_LE(end - first, band);
        for (int r = first; r < end; ++r) seen[static_cast<std::size_t>(r)].fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + busy;
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    std::vector<int> out;
    for (const auto& s : seen) out.push_back(s.load());
    return out;
}

} // namespace

TEST(RowWorkersTest, EveryRowIsCoveredOnceWhateverTheThreadsAndBands) {
    struct Case {
        int rows, band;
    };
    for (int helpers : {0, 1, 3}) {
        RowWorkers workers(helpers);
        EXPECT_EQ(workers.helpers(), helpers);
        // Job after job, as a frame's draws come: one band, a ragged last band, many small ones.
        for (int round = 0; round < 50; ++round)
            for (const Case c : {Case{1, 8}, Case{8, 8}, Case{9, 8}, Case{1000, 7}, Case{64, 1}, Case{3, 64}}) {
                SCOPED_TRACE(std::to_string(helpers) + " helpers, " + std::to_string(c.rows) + " rows in bands of " +
                             std::to_string(c.band));
                EXPECT_EQ(coverage(workers, c.rows, c.band), std::vector<int>(static_cast<std::size_t>(c.rows), 1));
            }
        workers.run(0, 8, [](int, int) { ADD_FAILURE() << "no rows, no bands"; });
    }
}

TEST(RowWorkersTest, TwoCallersAtOnceEachGetAllTheirBands) {
    RowWorkers workers(3);
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    const auto caller = [&] {
        while (!go.load()) std::this_thread::yield();
        for (int k = 0; k < 200; ++k) {
            const std::vector<int> seen = coverage(workers, 100 + k % 7, 5, std::chrono::microseconds(3));
            for (int n : seen)
                if (n != 1) wrong.fetch_add(1);
        }
    };
    std::thread a(caller), b(caller);
    go.store(true);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}
