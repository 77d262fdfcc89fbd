// Same seed and the same touches give the same event log, byte for byte.
#include "harness.h"

#include <sstream>

namespace {

std::string playRoad(const std::filesystem::path& store, std::uint32_t seed) {
    std::ostringstream out;
    game::SessionOptions o;
    o.manifest = game::defaultManifestPath();
    o.storeFile = store;
    o.seed = seed;
    o.logSink = &out;
    {
        game::Session s(o);
        s.launch();
        s.advance(2);
        s.tap(697, 227);
        s.tap(697, 227);
        s.tap(663, 512);  // play: introduction, ad loading, level map
        s.advance(20);
        s.tap(384, 512);  // the level in the middle of the map
        s.advance(15);
        s.drag(100, 300, 400, 200, 0.5);
        s.backKey();
        s.advance(3);
        for (auto& r : s.tree()) s.log().add(std::move(r.ev), std::move(r.fields));
    }
    return out.str();
}

} // namespace

TEST(Determinism, SameSeedSameScriptSameLog) {
    auto dir = testing_support::freshTempDir("zelvora-determinism");
    std::string first = playRoad(dir / "a.txt", 7);
    std::string second = playRoad(dir / "b.txt", 7);
    std::filesystem::remove_all(dir);
    ASSERT_GT(first.size(), 1000u);
    EXPECT_NE(first.find("\"ev\":\"scene\",\"class\":\"Level_Screen\""), std::string::npos);
    EXPECT_EQ(first, second);
}

TEST(Determinism, TheSeedReachesTheGame) {
    auto dir = testing_support::freshTempDir("zelvora-determinism");
    std::string seven = playRoad(dir / "a.txt", 7);
    std::string eight = playRoad(dir / "b.txt", 8);
    std::filesystem::remove_all(dir);
    // Otherwise the test above would pass on a game that ignores its seed.
    EXPECT_NE(seven, eight);
}
