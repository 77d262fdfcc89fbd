// The random sources the game draws from. All can be seeded, so the same seed gives the same game.
#pragma once

#include <cstdint>
#include <random>

namespace zel::random {

// The shared uniform-integer generator: one Mersenne twister for the whole game.
std::mt19937& engine();
void seed(std::uint32_t s);
// Uniform over [lo, hi], both included.
int randomInt(int lo, int hi);

// The system's 32-bit source; after seedArc4 a seeded generator stands in for it.
std::uint32_t arc4();
void seedArc4(std::uint64_t s);
void useSystemArc4();

// The C library's rand / srand pair, and the seed the game uses where it would read the clock:
// the time, unless a fixed seed was set.
int crand();
void csrand(unsigned s);
unsigned timeSeed();
void setFixedTimeSeed(unsigned s);
void clearFixedTimeSeed();

} // namespace zel::random
