#include "engine/random.h"

#include <cstdlib>
#include <ctime>
#include <optional>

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

int randomInt(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    std::uniform_int_distribution<int> d(lo, hi);
    return d(engine());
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
