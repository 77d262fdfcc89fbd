// Boots the real game headless for a test: manifest sizes, recorder audio, simulated host,
// seeded randomness and a store file in a fresh temporary folder.
#pragma once

#include "app/globals.h"
#include "harness/session.h"
#include "engine/director.h"
#include "engine/math.h"
#include "menus/story_levels.h"
#include "engine/assets.h"
#include "engine/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace testing_support {

// Touch points of the flow screens, design coordinates.
namespace points {
inline constexpr zel::Vec2 titlePlay{663, 512};
inline constexpr zel::Vec2 titleMinigames{66, 843};
inline constexpr zel::Vec2 titleSound{697, 227};
inline constexpr zel::Vec2 videoSkip{707, 979};
inline constexpr zel::Vec2 mapNext{721, 512};
inline constexpr zel::Vec2 mapPicture{384, 512};  // the level shown in the middle of the map
inline constexpr zel::Vec2 minigameNext{699, 561};  // the mini-game menu's right arrow
inline constexpr zel::Vec2 minigamePicture{384, 556};  // the mini-game shown in the middle
} // namespace points

inline std::filesystem::path freshTempDir(const std::string& prefix) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshTempDir("zelvora-test");
        options_.manifest = game::defaultManifestPath();
        options_.storeFile = dir_ / "store.txt";
    }
    void TearDown() override {
        session_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A new process: fresh globals and engine, the same store file.
    game::Session& boot() {
        session_.reset();
        session_ = std::make_unique<game::Session>(options_);
        // Without the manifest every image is zero-sized and hit tests pass or fail by accident.
        EXPECT_FALSE(zel::Assets::instance().manifest().empty()) << "manifest not found: " << options_.manifest;
        session_->launch();
        return *session_;
    }
    game::Session& s() { return *session_; }
    // Runs frames until `cls` is the running screen and no transition is left; false after
    // `seconds` of game time without it.
    bool runUntilShown(const std::string& cls, double seconds) { return s().runUntilShown(cls, seconds); }
    // With an activity's panel open: the exit popup (by the menu button, or the back key), yes,
    // and the ad loading screen, until the level map is on screen.
    void leaveThroughThePanel(bool byBackKey = false) {
        if (byBackKey)
            s().backKey();
        else
            ASSERT_TRUE(s().tapNode("Btn_Menu.png"));
        s().advance(0.5);
        EXPECT_TRUE(isExitPopupVisible);
        ASSERT_TRUE(s().tapNode("UP_ExitYes.png"));
        ASSERT_TRUE(runUntilShown("loading_add", 1));
        ASSERT_TRUE(runUntilShown("Level_Screen", 8));
    }
    void tap(zel::Vec2 p) { s().tap(p.x, p.y); }

    // From a freshly booted title screen: play, the introduction skipped, the ad loading screen,
    // until the level map is shown, then `settle` seconds more (it takes touches from 0.1 s on).
    void walkToTheMap(double settle = 1.1) {
        s().advance(1.5);
        tap(points::titlePlay);
        ASSERT_TRUE(runUntilShown("Video_View", 3));
        tap(points::videoSkip);
        ASSERT_TRUE(runUntilShown("Level_Screen", 8));
        s().advance(settle);
    }
    // From a freshly booted title screen to the mini-game menu, its first picture in the middle.
    void walkToTheMinigames() {
        s().advance(1.0);
        tap(points::titleMinigames);
        s().advance(1.5);
    }

    // Boots with story levels 1..level unlocked, walks to the map, flips to `level`, enters it and
    // skips its video: the activity's layer once it is on screen, null (with a failure) otherwise.
    template <class Screen>
    Screen* openStoryLevel(int level) {
        boot();
        for (int k = 1; k <= level; ++k) store().setBoolForKey("Level_" + std::to_string(k) + "_open", true);
        store().flush();
        walkToTheMap();
        if (::testing::Test::HasFatalFailure()) return nullptr;
        for (int k = 1; k < level; ++k) {
            tap(points::mapNext);
            s().advance(1.0);
        }
        tap(points::mapPicture);
        EXPECT_EQ(isWhichLevel, level);
        if (!runUntilShown("Video_View", 3)) {
            ADD_FAILURE() << "level " << level << ": no story video";
            return nullptr;
        }
        s().advance(0.5);
        tap(points::videoSkip);
        const std::string activity(game::storyActivity(level));
        if (!runUntilShown(activity, 20)) {
            ADD_FAILURE() << "level " << level << ": " << activity << " never shown, running " << s().sceneClass();
            return nullptr;
        }
        auto* screen = dynamic_cast<Screen*>(s().scene()->getChildren().front());
        EXPECT_NE(screen, nullptr) << activity << " is not the expected layer class";
        return screen;
    }

    zel::KeyValueStore& store() { return zel::KeyValueStore::instance(); }

    std::size_t sounds(const std::string& file) const { return zel::EventLog::instance().count("sound", "file", file); }
    std::size_t hostCalls(const std::string& method) const { return zel::EventLog::instance().count("host", "method", method); }

    std::filesystem::path dir_;
    game::SessionOptions options_;
    std::unique_ptr<game::Session> session_;
};

} // namespace testing_support
