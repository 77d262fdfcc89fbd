// Same seed and the same touches give the same event log, byte for byte.
#include "harness.h"

#include <algorithm>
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

// Spot the difference with the host in play: a rewarded video paid out, one that fails, and two
// asked for in a row, each reporting from a thread of the simulated host's.
std::string playRewardedHints(const std::filesystem::path& store, std::uint32_t seed) {
    std::ostringstream out;
    game::SessionOptions o;
    o.manifest = game::defaultManifestPath();
    o.storeFile = store;
    o.seed = seed;
    o.logSink = &out;
    {
        game::Session s(o);
        s.launch();
        s.advance(1);
        s.tap(66, 843);  // the title screen's mini-game button
        s.advance(1.5);
        for (int k = 0; k < 2; ++k) {
            s.tap(699, 561);
            s.advance(0.7);
        }
        s.tap(384, 556);  // spot the difference
        s.advance(5.5);
        auto hint = [&s] { s.tap(72, 983); };
        hint();  // the free one
        s.advance(0.7);
        hint();  // a video, paid out
        s.advance(1.6);
        s.host().setRewardWillFail(true);
        hint();  // a video that fails
        s.advance(1.5);
        s.host().setRewardWillFail(false);
        hint();  // two in a row, both still playing when the second is asked for
        s.advance(0.7);
        hint();
        s.advance(3);
        for (auto& r : s.tree()) s.log().add(std::move(r.ev), std::move(r.fields));
    }
    return out.str();
}

} // namespace

TEST(Determinism, RewardedVideosLandOnTheSameFramesEveryRun) {
    auto dir = testing_support::freshTempDir("zelvora-determinism");
    const std::string first = playRewardedHints(dir / "a.txt", 3);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n') > 100, true);
    EXPECT_NE(first.find("\"method\":\"RewardVideoAD\""), std::string::npos);
    // Three videos paid, one hint each (the free one adds the fourth).
    std::size_t shimmers = 0;
    for (std::size_t at = first.find("progress_bar.mp3"); at != std::string::npos; at = first.find("progress_bar.mp3", at + 1))
        ++shimmers;
    EXPECT_EQ(shimmers, 4u);
    for (int run = 0; run < 4; ++run) EXPECT_EQ(playRewardedHints(dir / ("b" + std::to_string(run) + ".txt"), 3), first) << run;
    std::filesystem::remove_all(dir);
}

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
