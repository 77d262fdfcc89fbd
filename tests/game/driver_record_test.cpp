// Recordings: a session played as the window plays it (its host view, its touches between frames,
// its wall clock ending rewarded videos) recorded by record::Recorder, then replayed headless by the
// program, which must give the session's event log byte for byte; and the lines recordings use.
#include "desktop/cli.h"
#include "desktop/record.h"
#include "desktop/script.h"
#include "desktop/window/host_view.h"

#include "harness.h"

#include "engine/director.h"
#include "engine/event_log.h"
#include "harness/session.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using Phase = record::Recorder::Phase;

namespace {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int runZelvora(const std::vector<std::string>& args, std::string* errText = nullptr) {
    std::istringstream in;
    std::ostringstream out, err;
    int status = cli::runProgram(args, in, out, err);
    if (errText) *errText = err.str();
    return status;
}

// The window's frame loop without SDL: input reaches the game between frames through the recorder,
// the host view answers rewarded videos when its (simulated) wall clock says, and each frame is told
// to the recorder. Wall time runs a frame's length per frame unless the test stops it.
class WindowLike {
public:
    WindowLike(const fs::path& dir, std::uint32_t seed) : digest_(&log_) {
        record::setActiveDigest(&digest_);
        std::string why;
        recorder_ = record::Recorder::open(dir / "session.script", why);
        EXPECT_TRUE(recorder_) << why;
        game::SessionOptions so;
        so.manifest = game::defaultManifestPath();
        so.storeFile = dir / "store.txt";
        so.seed = seed;
        so.logSink = &digest_.stream();
        so.hostAround = [this](game::SimulatedHost& host) {
            view_.emplace(host, 768, 1024, 0, [this] { return wall_; });
            return std::make_shared<window::ObservedHost>(host, *view_);
        };
        recorder_->setStoreName("none");
        recorder_->header(seed, 768, 1024, 0);
        session_.emplace(std::move(so));
        view_->answered = [this](window::HostView::Answer a, const std::string& said) {
            recorder_->said(said);
            if (a == window::HostView::Answer::RewardWatched) recorder_->rewardWatched();
            if (a == window::HostView::Answer::AdClosed) recorder_->adClosed();
        };
        session_->launch();
    }
    ~WindowLike() { record::setActiveDigest(nullptr); }

    void touch(Phase phase, float x, float y) {
        auto* d = zel::Director::getInstance();
        zel::Vec2 v = d->getOpenGLView()->designToView({x, y});
        record::Recorder::ViewPoint at = recorder_->touch(phase, {v.x, v.y});
        switch (phase) {
            case Phase::Began: d->handleTouchBegin(id_, at.x, at.y); break;
            case Phase::Moved: d->handleTouchMove(id_, at.x, at.y); break;
            case Phase::Ended: d->handleTouchEnd(id_++, at.x, at.y); break;
            case Phase::Cancelled: d->handleTouchCancel(id_++, at.x, at.y); break;
        }
    }
    // A finger held for a tenth of a second, as a child taps.
    void tap(float x, float y) {
        touch(Phase::Began, x, y);
        frames(6);
        touch(Phase::Ended, x, y);
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            zel::Director::getInstance()->mainLoop();
            recorder_->frameRan();
            wall_ += 1.0 / 60;
            view_->tick();
            session_->host().joinRewardThreads();
        }
    }
    // The close button of the full-screen advertisement the host shows.
    void closeAd() {
        ASSERT_EQ(view_->overlay(), window::HostView::Overlay::Interstitial);
        window::PixelRect c = view_->closeButton();
        view_->tap(static_cast<float>(c.x + c.w / 2), static_cast<float>(c.y + c.h / 2));
    }
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    // Minimised for `wall` seconds: the game in the background, no frames, the wall clock running.
    void minimised(double wall) {
        say("window minimised: the game goes to the background");
        recorder_->background();
        session_->enterBackground();
        wall_ += wall;
        say("window restored: the game comes back");
        recorder_->foreground();
        session_->enterForeground();
    }
    // Ends the session as the window does; the whole log.
    std::string close() {
        say("frame time: not measured here");
        recorder_->finish();
        session_.reset();
        return log_.str();
    }
private:
    // The window's own lines: in its log, and in the recording to be logged again.
    void say(const std::string& text) {
        zel::logDebug(text);
        recorder_->said(text);
    }

    std::ostringstream log_;
    record::LogDigest digest_;
    std::unique_ptr<record::Recorder> recorder_;
    std::optional<window::HostView> view_;
    std::optional<game::Session> session_;
    double wall_ = 0;
    int id_ = 1;
};

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testing_support::freshTempDir("zelvora-record"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

} // namespace

// ---- A session and its replay -----------------------------------------------------------------

TEST_F(RecordTest, RewardedHintReplaysOnTheFrameTheWindowPaidIt) {
    std::string windowLog;
    {
        WindowLike w(dir_, 11);
        w.seconds(1.5);
        w.tap(66, 843);  // the title screen's mini-game button
        w.seconds(1.5);
        w.tap(699, 561);  // the menu's right arrow, twice: spot the difference
        w.seconds(1);
        w.tap(699, 561);
        w.seconds(1);
        w.tap(384, 556);
        w.seconds(3);
        w.closeAd();  // the advertisement before the game
        w.minimised(30);  // no frames run, so no game time passes
        w.seconds(1);
        // A touch that begins and ends within one frame, on nothing.
        w.touch(Phase::Began, 384, 300);
        w.touch(Phase::Ended, 384, 300);
        w.frames(1);
        w.tap(72, 983);  // the free hint
        w.seconds(1);
        w.tap(72, 983);  // none left: a rewarded video, paid when the view's countdown ends
        w.seconds(6.3);
        windowLog = w.close();
    }
    const std::string recording = readFile(dir_ / "session.script");
    if (const char* keep = std::getenv("ZELVORA_KEEP")) {
        std::ofstream(fs::path(keep) / "window.jsonl") << windowLog;
        fs::copy_file(dir_ / "session.script", fs::path(keep) / "session.script", fs::copy_options::overwrite_existing);
    }
    ASSERT_NE(windowLog.find("\"method\":\"RewardVideoAD\""), std::string::npos) << windowLog;
    const std::size_t paid = windowLog.find("rewarded video watched to the end");
    ASSERT_NE(paid, std::string::npos) << windowLog;
    // The hint the video earned: its sound, after the payment.
    EXPECT_NE(windowLog.find("progress_bar.mp3", paid), std::string::npos);
    EXPECT_NE(recording.find("\nhost reward\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("\nlog \"advertisement closed\"\nhost ad-closed\n"), std::string::npos);
    // Minimised: no frames between going to the background and coming back.
    EXPECT_NE(recording.find("\napp background\nlog \"window restored: the game comes back\"\napp foreground\n"),
              std::string::npos)
        << recording;
    EXPECT_NE(recording.find("\ninput began 384 300\ninput ended 384 300\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("# scene spot_the_difference"), std::string::npos);

    std::string err;
    ASSERT_EQ(runZelvora({"--headless", "--script", (dir_ / "session.script").string(), "--log",
                          (dir_ / "replay.jsonl").string()},
                         &err),
              0)
        << err;
    EXPECT_EQ(readFile(dir_ / "replay.jsonl"), windowLog);
}

TEST_F(RecordTest, AReplayThatLogsOtherwiseEndsWithTheFrameItDivergedAt) {
    {
        WindowLike w(dir_, 3);
        w.seconds(2);
        w.tap(697, 227);  // the sound button
        w.seconds(1);
        w.close();
    }
    // Edited: the tap a frame later than it was. Its touch record is the first to differ.
    std::string text = readFile(dir_ / "session.script");
    const std::size_t began = text.find("input began 697 227\n");
    ASSERT_NE(began, std::string::npos);
    text.insert(began, "frames 1\n");
    std::ofstream(dir_ / "edited.script") << text;
    const std::uint64_t tapFrame = 120 + 1;  // delivered at the start of the frame after two seconds

    std::string err;
    EXPECT_EQ(runZelvora({"--headless", "--script", (dir_ / "edited.script").string(), "--log",
                          (dir_ / "replay.jsonl").string()},
                         &err),
              1);
    EXPECT_NE(err.find("diverged from its recording at frame " + std::to_string(tapFrame)), std::string::npos) << err;
    const std::string log = readFile(dir_ / "replay.jsonl");
    const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
    EXPECT_NE(last.find("\"ev\":\"diverged\",\"frame\":" + std::to_string(tapFrame) + ",\"expected\":\""),
              std::string::npos)
        << last;
}

TEST_F(RecordTest, AHandEditedBadLineIsAParseErrorWithItsLineNumber) {
    {
        WindowLike w(dir_, 4);
        w.seconds(1);
        w.tap(697, 227);
        w.close();
    }
    std::istringstream lines(readFile(dir_ / "session.script"));
    std::ostringstream edited;
    int n = 0, bad = 0;
    for (std::string l; std::getline(lines, l);) {
        ++n;
        if (!bad && l.rfind("input began", 0) == 0) {
            l = "input began 697";  // a coordinate short
            bad = n;
        }
        edited << l << '\n';
    }
    ASSERT_GT(bad, 0);
    std::ofstream(dir_ / "edited.script") << edited.str();
    std::string err;
    EXPECT_EQ(runZelvora({"--headless", "--script", (dir_ / "edited.script").string(), "--log", "/dev/null"}, &err), 2);
    EXPECT_NE(err.find("edited.script:" + std::to_string(bad) + ": usage: input began X Y [F]"), std::string::npos) << err;
}

TEST_F(RecordTest, TheStoreBesideARecordingIsCopiedForEachReplay) {
    // Progress a replay starts from; the game writes to the store as it launches, but to a copy.
    const std::string saved = "zel-store 1\nFirst\ttrue\nLevel_1_open\ttrue\nLevel_3_open\ttrue\n";
    std::ofstream(dir_ / "rec.store") << saved;
    std::ofstream(dir_ / "rec") << "store rec.store\nwait 1\nexpect store Level_3_open true\n";
    for (int run = 0; run < 2; ++run) {
        std::string err;
        EXPECT_EQ(runZelvora({"--headless", "--script", (dir_ / "rec").string(), "--log", (dir_ / "log").string()}, &err),
                  0)
            << err;
        EXPECT_NE(readFile(dir_ / "log").find("\"ev\":\"store\""), std::string::npos);
    }
    EXPECT_EQ(readFile(dir_ / "rec.store"), saved);

    std::ofstream(dir_ / "missing") << "store nowhere.store\nwait 1\n";
    std::string err;
    EXPECT_EQ(runZelvora({"--headless", "--script", (dir_ / "missing").string(), "--log", "/dev/null"}, &err), 2);
    EXPECT_NE(err.find("nowhere.store"), std::string::npos) << err;
}

// ---- The lines of recordings ------------------------------------------------------------------

TEST(RecordingLines, Parse) {
    using namespace script;
    struct Case {
        const char* text;
        Action want;
    };
    const Case cases[] = {
        {"seed 4294967295", SessionSeed{4294967295u}},
        {"frame 1080x1920", SessionFrame{1080, 1920}},
        {"banner 100", SessionBanner{100}},
        {"store \"rec.script.store\"", SessionStore{"rec.script.store"}},
        {"store none", SessionStore{""}},
        {"store \"none\"", SessionStore{"none"}},
        {"frames 0", Frames{0}},
        {"frames 5184000", Frames{5184000}},
        {"input began 663.25 511.5", Input{Input::Kind::Began, 663.25f, 511.5f, 0}},
        {"input moved 1 2 3", Input{Input::Kind::Moved, 1, 2, 3}},
        {"input ended 1 2", Input{Input::Kind::Ended, 1, 2, 0}},
        {"input cancelled 1 2 9", Input{Input::Kind::Cancelled, 1, 2, 9}},
        {"input back-down", Input{Input::Kind::BackDown}},
        {"input back-up", Input{Input::Kind::BackUp}},
        {"input delete", Input{Input::Kind::Delete}},
        {"log \"frame time: 60 fps\"", LogLine{"frame time: 60 fps"}},
        {"log window restored", LogLine{"window restored"}},
        {"app background", AppState{true}},
        {"app foreground", AppState{false}},
        {"check 17 00ff00ff00ff00ff", Check{17, "00ff00ff00ff00ff"}},
        {"host reward-after never", HostRewardAfter{0, true}},
        {"host ad-closed", HostAnswer{HostAnswer::What::AdClosed}},
        {"host exit yes", HostAnswer{HostAnswer::What::ExitYes}},
        {"host exit no", HostAnswer{HostAnswer::What::ExitNo}},
    };
    for (const Case& c : cases) {
        LineResult r = parseLine(c.text, 1);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
        ASSERT_TRUE(r.command) << c.text;
        EXPECT_EQ(r.command->action, c.want) << c.text;
    }
    const char* bad[] = {"seed -1", "seed 4294967296", "frame 768", "frame 0x10", "banner -2", "store",
                         "frames -1", "frames 5184001", "frames 1.5", "input", "input began 1", "input began 1 2 10",
                         "input back-down 1", "input up", "log", "app", "app sleep", "check 1", "check 1 abc",
                         "check 1 00FF00FF00FF00FF", "host exit", "host exit maybe", "host ad-closed now"};
    for (const char* text : bad) EXPECT_FALSE(parseLine(text, 1).ok()) << text;
}

TEST(RecordingLines, SessionLinesComeBeforeTheFirstStep) {
    std::istringstream text("seed 7\nframe 600x800\nbanner 50\nstore none\nwait 1\nseed 8\n");
    script::Script s = script::parseScript(text);
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].line, 6);
    EXPECT_EQ(s.session.seed, 7u);
    EXPECT_EQ(s.session.frame, (std::pair{600, 800}));
    EXPECT_EQ(s.session.banner, 50);
    EXPECT_EQ(s.session.store, std::string());
    EXPECT_FALSE(s.session.checked);
}

TEST(RecordingLines, FloatsAreWrittenSoTheyReadBackTheSame) {
    for (float v : {0.0f, 1.0f / 3.0f, 663.2501f, 1023.99994f, -0.5f, 1e-7f}) {
        script::LineResult r = script::parseLine("input began " + record::floatText(v) + " 0", 1);
        ASSERT_TRUE(r.command);
        EXPECT_EQ(std::get<script::Input>(r.command->action).x, v) << record::floatText(v);
    }
    EXPECT_EQ(record::quotedWord("say \"hi\" \\ now"), "\"say \\\"hi\\\" \\\\ now\"");
}

TEST_F(RecordTest, RecordAndReplayAreForTheWindow) {
    const std::string rec = (dir_ / "rec.script").string();
    const std::vector<std::vector<std::string>> bad = {
        {"--headless", "--record", rec},
        {"--record", rec, "--script", rec},
        {"--record", rec, "--replay", rec},
        {"--headless", "--replay", rec},
        {"--record"},
        {"--replay", ""},
    };
    for (const auto& args : bad) EXPECT_EQ(runZelvora(args), 2) << args[0] << ' ' << args.back();

    // No display: nothing is played, and no recording is left behind.
    std::optional<std::string> display, wayland;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    if (const char* w = std::getenv("WAYLAND_DISPLAY")) wayland = w;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string err;
    EXPECT_EQ(runZelvora({"--record", rec, "--store", (dir_ / "store.txt").string(), "--log", "/dev/null"}, &err), 2);
    EXPECT_NE(err.find("--record needs the window"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(rec));
    if (display) setenv("DISPLAY", display->c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", wayland->c_str(), 1);
}
