#include "engine/random.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

namespace zel::random {

namespace {
std::optional<std::mt19937>& arcStandIn() {
    static std::optional<std::mt19937> g;
    return g;
}
std::optional<unsigned>& fixedSeed() {
    static std::optional<unsigned> s;
    return s;
}
} // namespace

std::mt19937& engine() {
    static std::mt19937 e{std::random_device{}()};
    return e;
}

void seed(std::uint32_t s) { engine().seed(s); }

// The standard leaves how a distribution maps the generator's numbers to the library, and the
// phone's C++ library maps them otherwise than the build machine's: std::uniform_int_distribution
// would give a phone another game for the same seed. This is the mapping of the build machine's
// library (GCC's: one 32-bit draw times the range, the low half rejected below 2^32 mod range),
// written out so every library gives the same numbers and existing seeds keep their games.
int randomInt(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    std::mt19937& g = engine();
    if (range > 0xFFFFFFFFull) return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::uint32_t>(g()));
    const auto r32 = static_cast<std::uint32_t>(range);
    std::uint64_t product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(g())) * r32;
    auto low = static_cast<std::uint32_t>(product);
    if (low < r32) {
        const std::uint32_t threshold = (0u - r32) % r32;
        while (low < threshold) {
            product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(g())) * r32;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(product >> 32));
}

std::uint32_t arc4() {
    if (auto& g = arcStandIn()) return static_cast<std::uint32_t>((*g)());
    return ::arc4random();
}

void seedArc4(std::uint64_t s) { arcStandIn().emplace(static_cast<std::uint32_t>(s ^ (s >> 32))); }
void useSystemArc4() { arcStandIn().reset(); }

int crand() { return std::rand(); }
void csrand(unsigned s) { std::srand(s); }

unsigned timeSeed() {
    if (fixedSeed()) return *fixedSeed();
    return static_cast<unsigned>(std::time(nullptr));
}
void setFixedTimeSeed(unsigned s) { fixedSeed() = s; }
void clearFixedTimeSeed() { fixedSeed().reset(); }

} // namespace zel::random
