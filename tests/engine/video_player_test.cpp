// The video player: a clip plays for its length on the engine's frames, a missing or unreadable
// one as a stand-in, and every event reaches the listener and the log.
#include "test_support.h"

#include "engine/ui/video_player.h"

#include <string>
#include <utility>
#include <vector>

using namespace zel;
using zel::ui::HeadlessVideoBackend;
using zel::ui::VideoBackend;
using zel::ui::VideoClip;
using zel::ui::VideoPlayer;
using Ev = VideoPlayer::EventType;

class VideoPlayerTest : public zeltest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The backend is shared by the players rather than owned by one, so one test's backend
        // would carry over to the next. Null goes back to the default, which takes clip lengths
        // from the manifest.
        VideoPlayer::setBackend(nullptr);
        auto& assets = Assets::instance();
        assets.addManifestEntry({"clip.mp4", "video", {691, 922}, "t", "2 s, a test clip"});
        assets.addManifestEntry({"nolength.mp4", "video", {691, 922}, "t", "a clip nobody timed"});
    }
    void TearDown() override {
        VideoPlayer::setBackend(nullptr);
        EngineTest::TearDown();
    }

    // A player on the layer that records (frame, event) for every event it sends.
    VideoPlayer* playerFor(const std::string& file, Node* parent = nullptr) {
        // Without a parent the player has no owner here, so a caller that steps frames before
        // adding it to a node has to retain it first.
        VideoPlayer* p = VideoPlayer::create();
        p->setFileName(file);
        // The frame number is stored with the event, so tests can check the exact frame on which
        // it arrived.
        p->addEventListener([this](Ref*, Ev e) { events.push_back({frame(), e}); });
        if (parent) parent->addChild(p);
        return p;
    }
    // Reads the events back from the log instead of the listener, as "file EVENT", so that the two
    // ways of reporting are checked separately.
    std::vector<std::string> loggedEvents() const {
        std::vector<std::string> out;
        for (const auto* r : EventLog::instance().find("video")) out.push_back(r->str("file") + " " + r->str("event"));
        return out;
    }
    std::size_t standInLines() const {
        std::size_t n = 0;
        for (const auto* r : EventLog::instance().find("log"))
            if (r->str("text").find("stand-in") != std::string::npos) ++n;
        return n;
    }

    std::vector<std::pair<std::uint64_t, Ev>> events;
};

TEST_F(VideoPlayerTest, AClipPlaysForItsManifestLengthOnTheFrames) {
    VideoPlayer* p = playerFor("clip.mp4", layer);
    // Taken before play, whose PLAYING event arrives within the call and not with the next frame.
    // Completion is counted from here.
    const std::uint64_t start = frame();
    p->play();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, Ev::PLAYING);
    EXPECT_DOUBLE_EQ(p->getDuration(), 2.0);
    EXPECT_FALSE(p->clip()->isStandIn());

    // One frame short of the end: 119 of 120 frames put the playhead at about 1.983 seconds, and
    // the clip must still be playing.
    step(119);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_NEAR(p->getCurrentTime(), 119.0 / 60, 1e-9);
    step(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], std::make_pair(start + 120, Ev::COMPLETED));
    EXPECT_TRUE(p->isCompleted());
    EXPECT_DOUBLE_EQ(p->getCurrentTime(), 2.0);
    // Frames after the end must not send COMPLETED a second time.
    step(200);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"clip.mp4 PLAYING", "clip.mp4 COMPLETED"}));
    EXPECT_EQ(standInLines(), 0u);
}

TEST_F(VideoPlayerTest, MissingOrUntimedFilesPlayAsStandInsThatComplete) {
    struct Case {
        const char* file;
        double standIn;   // < 0: leave the default
        int frames;
    };
    const Case cases[] = {{"gone.mp4", -1, 180}, {"nolength.mp4", -1, 180}, {"gone.mp4", 0.5, 30}, {"gone.mp4", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.standIn));
        auto backend = std::make_shared<HeadlessVideoBackend>();
        if (c.standIn >= 0) backend->setStandInLength(c.standIn);
        VideoPlayer::setBackend(backend);
        EventLog::instance().clear();
        events.clear();

        VideoPlayer* p = playerFor(c.file, layer);
        const std::uint64_t start = frame();
        p->play();
        ASSERT_NE(p->clip(), nullptr);
        EXPECT_TRUE(p->clip()->isStandIn());
        EXPECT_EQ(standInLines(), 1u);
        // Stops one frame early to show that completion is not premature. For the zero-length case
        // this steps no frame at all, and PLAYING is still the sole event.
        step(c.frames - 1);
        EXPECT_EQ(events.size(), 1u);
        step(1);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1], std::make_pair(start + static_cast<std::uint64_t>(c.frames), Ev::COMPLETED));
        EXPECT_EQ(loggedEvents().back(), std::string(c.file) + " COMPLETED");
        p->removeFromParent();
    }
}

TEST_F(VideoPlayerTest, PauseHoldsThePlayheadAndOnlyMeaningfulCallsSendEvents) {
    VideoPlayer* p = playerFor("clip.mp4", layer);
    // Before the first play there is nothing to pause, resume or stop, so these calls send no
    // events.
    p->pause();
    p->resume();
    p->stop();
    EXPECT_TRUE(events.empty());

    const std::uint64_t start = frame();
    p->play();
    // A second play while playing, like the second pause below, changes nothing and sends nothing.
    // The timeline is 60 frames of play, 300 paused and 60 more, which gives events at start + 60,
    // + 360 and + 420.
    p->play();
    step(60);
    p->pause();
    p->pause();
    step(300);
    EXPECT_TRUE(p->isPaused());
    EXPECT_NEAR(p->getCurrentTime(), 1.0, 1e-9);
    p->play();  // resumes
    step(60);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1], std::make_pair(start + 60, Ev::PAUSED));
    EXPECT_EQ(events[2], std::make_pair(start + 360, Ev::PLAYING));
    EXPECT_EQ(events[3], std::make_pair(start + 420, Ev::COMPLETED));

    // Stopping a clip that has already completed still sends STOPPED and puts the playhead back to
    // 0.
    p->stop();
    EXPECT_EQ(events.back().second, Ev::STOPPED);
    EXPECT_DOUBLE_EQ(p->getCurrentTime(), 0);
    p->play();  // from the beginning: the whole length again
    step(119);
    EXPECT_TRUE(p->isPlaying());
    step(1);
    EXPECT_EQ(events.back().second, Ev::COMPLETED);
}

TEST_F(VideoPlayerTest, TimeCountsOnlyWhileThePlayerIsInARunningScene) {
    VideoPlayer* p = playerFor("clip.mp4");
    // The player has no parent yet and would be freed with the pool during the steps. The release
    // at the end of the test gives this reference back.
    p->retain();
    p->play();
    // 200 frames are more than the clip's 120, yet the playhead stays at 0 because the player is
    // in no scene.
    step(200);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_DOUBLE_EQ(p->getCurrentTime(), 0);

    layer->addChild(p);
    step(60);
    layer->removeChild(p);  // leaves with its timers cleaned up, still playing
    step(100);
    EXPECT_NEAR(p->getCurrentTime(), 1.0, 1e-9);
    layer->addChild(p);
    // 60 frames before the removal and 59 now make 119, so one more completes the clip. The 100
    // frames spent outside do not count, and the player has to start counting again when it comes
    // back.
    step(59);
    EXPECT_TRUE(p->isPlaying());
    step(1);
    EXPECT_TRUE(p->isCompleted());
    p->release();
}

TEST_F(VideoPlayerTest, ListenerMayStopOrRemoveThePlayerFromInsideAnEvent) {
    VideoPlayer* p = VideoPlayer::create();
    layer->addChild(p);
    p->setFileName("clip.mp4");
    std::vector<Ev> seen;
    p->addEventListener([&](Ref* sender, Ev e) {
        seen.push_back(e);
        auto* player = static_cast<VideoPlayer*>(sender);
        if (e == Ev::COMPLETED) {
            // Both calls happen while the player is still sending COMPLETED. Stop sends STOPPED
            // from within this very listener, which is therefore entered again before it returns.
            player->stop();
            player->removeFromParent();
        }
    });
    p->play();
    step(120);
    EXPECT_EQ(seen, (std::vector<Ev>{Ev::PLAYING, Ev::COMPLETED, Ev::STOPPED}));
    step(2);  // freed at the end of the frame; nothing calls it afterwards
    EXPECT_EQ(layer->getChildrenCount(), 0u);
}

TEST_F(VideoPlayerTest, ANewFileStopsTheOldOneAndIsOpenedAtTheNextPlay) {
    VideoPlayer* p = playerFor("clip.mp4", layer);
    p->play();
    step(30);
    p->setFileName("gone.mp4");
    EXPECT_EQ(loggedEvents().back(), "clip.mp4 STOPPED");
    EXPECT_EQ(p->clip(), nullptr);
    EXPECT_EQ(standInLines(), 0u);
    p->play();
    EXPECT_TRUE(p->clip()->isStandIn());
    EXPECT_EQ(loggedEvents().back(), "gone.mp4 PLAYING");

    VideoPlayer* empty = VideoPlayer::create();
    layer->addChild(empty);
    // Without a file name play does not start and leaves a log line that says why.
    empty->play();
    EXPECT_FALSE(empty->isPlaying());
    EXPECT_NE(EventLog::instance().find("log").back()->str("text").find("without a file name"), std::string::npos);
}

TEST_F(VideoPlayerTest, AnInstalledBackendOpensTheClipsAndFollowsThePlayhead) {
    // What the backend and its clips were asked to do. They write into it through plain pointers,
    // so the test can read it without access to the clip objects.
    struct Recorded {
        std::vector<std::string> opened;
        std::vector<double> seeks;
    };
    class FixedClip : public VideoClip {
    public:
        explicit FixedClip(Recorded* r) : r_(r) {}
        double length() const override { return 0.5; }
        bool isStandIn() const override { return false; }
        void seek(double s) override { r_->seeks.push_back(s); }
    private:
        Recorded* r_;
    };
    class Backend : public VideoBackend {
    public:
        explicit Backend(Recorded* r) : r_(r) {}
        std::unique_ptr<VideoClip> open(const std::string& file) override {
            r_->opened.push_back(file);
            // Null is the answer a player should not get from a backend. The player made for this
            // file at the end still has to complete within one frame.
            if (file == "broken.mp4") return nullptr;
            return std::make_unique<FixedClip>(r_);
        }
    private:
        Recorded* r_;
    };
    Recorded rec;
    VideoPlayer::setBackend(std::make_shared<Backend>(&rec));

    VideoPlayer* p = playerFor("anything.mp4", layer);
    p->play();
    step(30);
    EXPECT_TRUE(p->isCompleted());
    p->play();  // replays the open clip
    // Two plays but one open: a completed clip is kept and replayed from its start.
    EXPECT_EQ(rec.opened, std::vector<std::string>{"anything.mp4"});
    ASSERT_EQ(rec.seeks.size(), 32u);  // 0, 29 frames, the end; then 0 again
    // Play seeks to 0 at index 0, the 29 frames before the end take indexes 1 to 29, and the end
    // itself is index 30. The replay adds index 31.
    EXPECT_DOUBLE_EQ(rec.seeks[30], 0.5);
    EXPECT_DOUBLE_EQ(rec.seeks[31], 0);

    // A backend that breaks its promise still does not leave anyone waiting.
    VideoPlayer* q = playerFor("broken.mp4", layer);
    q->play();
    step(1);
    EXPECT_TRUE(q->isCompleted());
}

TEST_F(VideoPlayerTest, FollowsItsParentsSizeOnlyWhenAskedTo) {
    Node* holder = Node::create();
    holder->setContentSize({300, 200});
    layer->addChild(holder);
    VideoPlayer* p = VideoPlayer::create();
    p->setContentSize({691, 922});
    holder->addChild(p);
    EXPECT_EQ(p->getContentSize(), Size(691, 922));
    EXPECT_FALSE(p->isFollowsParentSize());
    holder->removeChild(p, false);

    p = VideoPlayer::create();
    // Set before the player is added, so it takes the holder's 300 by 200 on entering. The first
    // player, without the flag, keeps its own 691 by 922.
    p->setFollowsParentSize(true);
    holder->addChild(p);
    EXPECT_EQ(p->getContentSize(), Size(300, 200));
    EXPECT_EQ(p->displayedFile(), "");
}

// The result is -1 when the text does not start with a length. Leading spaces and a missing space
// before the s are accepted, but "12 sheep" shows that the s must stand alone and "12" that it
// must be there. Signs, exponents and nan are refused, although a general number parser would take
// them.
TEST(VideoLength, ReadFromTheStartOfTheManifestDescription) {
    const std::pair<const char*, double> cases[] = {
        {"12 s, the shopping story", 12}, {"2.5s", 2.5}, {"  3 s", 3}, {"0 s", 0}, {"8 s", 8},
        {"12 sheep", -1}, {"a clip", -1}, {"", -1}, {"-3 s", -1}, {"12", -1}, {"1e3 s", -1}, {"nan s", -1},
    };
    for (const auto& [text, want] : cases) EXPECT_DOUBLE_EQ(HeadlessVideoBackend::lengthFromDescription(text), want) << text;

    HeadlessVideoBackend b;
    EventLog::instance().clear();
    // A negative length is refused with one log line and the default of 3 seconds stays. The log
    // is cleared first because this plain test has no fixture to do it.
    b.setStandInLength(-1);
    EXPECT_DOUBLE_EQ(b.standInLength(), 3.0);
    ASSERT_EQ(EventLog::instance().count("log"), 1u);
}
