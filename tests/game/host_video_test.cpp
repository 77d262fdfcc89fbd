// Story videos on the host's own player: what the host is asked, where the video is placed, and
// the host's reports (from a thread of its own) ending the video on the main thread.
#include "harness.h"

#include "app/host_video.h"
#include "engine/director.h"
#include "menus/Video_View.h"

#include <fstream>
#include <thread>

using testing_support::GameTest;
using zel::ui::VideoPlayer;

namespace {

constexpr const char* kIntro = "Zelvora_celebration_intro.mp4";

struct FakeHostPlayer : game::HostVideoCalls {
    bool hasPlayer = true;
    std::vector<std::string> calls;
    std::array<int, 4> rect{};
    int lastId = 0;
    bool open(int id, const std::string& file, const std::string&) override {
        lastId = id;
        calls.push_back("open " + file);
        return hasPlayer;
    }
    void play(int) override { calls.push_back("play"); }
    void pause(int) override { calls.push_back("pause"); }
    void stop(int) override { calls.push_back("stop"); }
    void close(int) override { calls.push_back("close"); }
    void setRectangle(int, int x, int y, int w, int h) override {
        calls.push_back("rect");
        rect = {x, y, w, h};
    }
};

// The host reports from a thread of its own, as a device's player does.
void reportFromAnotherThread(int id, game::HostVideoEvent event, int value = 0) {
    std::thread([=] { VideoPlayerEvent(id, static_cast<int>(event), value); }).join();
}

} // namespace

class HostVideoTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const auto pack = dir_ / "pack";
        std::filesystem::create_directories(pack);
        // The host reads the file; the game only needs to find it in the pack.
        std::ofstream(pack / kIntro) << "a clip";
        options_.assetDirs = {pack};
        host_ = std::make_shared<FakeHostPlayer>();
        options_.video = std::make_shared<game::HostVideoBackend>(host_);
    }
    VideoPlayer* openIntro() {
        boot();
        s().advance(1.0);
        isFromMain = true;
        game::replaceWithScreen("Video_View", zel::Transition::fade(1.0f));
        s().frames(1);
        auto* v = dynamic_cast<Video_View*>(s().scene()->getChildren().front());
        return v ? v->player : nullptr;
    }
    std::shared_ptr<FakeHostPlayer> host_;
};

TEST_F(HostVideoTest, TheHostPlaysItInTheContentRectangleAndItsEndMovesTheStoryOn) {
    options_.frameWidth = 1080;
    options_.frameHeight = 1440;
    VideoPlayer* p = openIntro();
    ASSERT_NE(p, nullptr);
    ASSERT_GE(host_->calls.size(), 3u);
    EXPECT_EQ(host_->calls[0], std::string("open ") + kIntro);
    EXPECT_EQ(host_->calls[1], "rect");
    EXPECT_EQ(host_->calls[2], "play");
    // (384, 460), 691 × 922 design units, anchored in its middle, on a frame 1.40625 times the
    // design area: device pixels from the top left, clear of the skip button above it.
    EXPECT_EQ(host_->rect, (std::array<int, 4>{54, 145, 972, 1296}));
    EXPECT_EQ(s().log().count("host", "method", "videoOpen"), 1u);

    reportFromAnotherThread(host_->lastId, game::HostVideoEvent::READY, 10000);
    s().advance(4);
    EXPECT_TRUE(p->isPlaying()) << "the host decides when it ends";
    reportFromAnotherThread(host_->lastId, game::HostVideoEvent::COMPLETED);
    s().frames(2);
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 1u);
    EXPECT_TRUE(runUntilShown("loading_add", 2));
    EXPECT_EQ(host_->calls.back(), "close") << "the player is let go with its screen";
    // A report for a player that is gone changes nothing.
    reportFromAnotherThread(host_->lastId, game::HostVideoEvent::COMPLETED);
    s().frames(2);
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 1u);
}

TEST_F(HostVideoTest, SkipPausesTheHostAndASilentHostCannotKeepTheChild) {
    VideoPlayer* p = openIntro();
    ASSERT_NE(p, nullptr);
    s().advance(1.5);
    s().tap(707, 979);
    EXPECT_EQ(host_->calls.back(), "pause");
    EXPECT_TRUE(runUntilShown("loading_add", 3));
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 0u);

    // A host that never reports: the manifest's 10 s and a second's grace.
    p = openIntro();
    ASSERT_NE(p, nullptr);
    s().advance(10.5);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_TRUE(runUntilShown("loading_add", 2));
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 1u);

    // A host that fails: the video ends at once, with a debug line.
    p = openIntro();
    ASSERT_NE(p, nullptr);
    reportFromAnotherThread(host_->lastId, game::HostVideoEvent::FAILED);
    s().frames(2);
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 1u);
}

TEST_F(HostVideoTest, AHostWithoutAPlayerGivesTheStandIn) {
    host_->hasPlayer = false;
    VideoPlayer* p = openIntro();
    ASSERT_NE(p, nullptr);
    const auto opened = s().log().find("host", "method", "videoOpen");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0]->flag("missing"));
    EXPECT_EQ(host_->calls.size(), 1u) << "nothing more is asked of it";
    EXPECT_TRUE(runUntilShown("loading_add", p->getDuration() + 2));
}
