// The shared generator's integers: the same numbers for the same seed whatever C++ library the
// game is built with (the phone's differs from the build machine's), and the ones seeds gave
// before, so recorded games still replay.
#include "engine/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

struct Range {
    int lo, hi;
};
const Range kRanges[] = {{0, 1}, {1, 6}, {0, 2}, {-5, 5}, {0, 99}, {0, 767}, {3, 3}, {-1000000, 1000000},
                         {0, INT_MAX - 1}, {INT_MIN / 2, INT_MAX / 2 + 7}, {INT_MIN, INT_MAX}};

std::vector<int> draws(std::uint32_t seed, Range r, int n) {
    zel::random::seed(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(zel::random::randomInt(r.lo, r.hi));
    return out;
}

} // namespace

TEST(RandomInt, GivesTheNumbersOfTheBuildMachinesLibrary) {
#ifndef __GLIBCXX__
    GTEST_SKIP() << "the reference is GCC's std::uniform_int_distribution, and this is another C++ library";
#else
    for (const Range& r : kRanges) {
        for (std::uint32_t seed : {1u, 7u, 2024u, 4294967295u}) {
            std::mt19937 reference(seed);
            std::uniform_int_distribution<int> d(r.lo, r.hi);
            std::vector<int> expected;
            for (int i = 0; i < 2000; ++i) expected.push_back(d(reference));
            ASSERT_EQ(draws(seed, r, 2000), expected) << "[" << r.lo << ", " << r.hi << "] seed " << seed;
            // Rejected draws are taken from the same generator, so what follows stays in step too.
            EXPECT_EQ(zel::random::engine()(), reference());
        }
    }
#endif
}

TEST(RandomInt, SeedsGiveTheSameNumbersWithEveryLibrary) {
    // Written down from a run on the build machine: a library that maps the generator otherwise
    // fails here even where the test above is skipped.
    EXPECT_EQ(draws(7, {0, 9}, 12), (std::vector<int>{0, 2, 7, 3, 4, 9, 7, 4, 9, 3, 5, 2}));
    EXPECT_EQ(draws(2024, {-3, 3}, 8), (std::vector<int>{1, 2, 1, 2, -2, 1, -3, 3}));
}

TEST(RandomInt, StaysWithinItsBoundsAndTakesThemInEitherOrder) {
    zel::random::seed(11);
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 7000; ++i) {
        int v = zel::random::randomInt(6, 0);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 6);
        ++seen[static_cast<std::size_t>(v)];
    }
    for (int count : seen) EXPECT_GT(count, 800);  // about 1000 each
    EXPECT_EQ(draws(3, {5, 5}, 3), (std::vector<int>{5, 5, 5}));
}
