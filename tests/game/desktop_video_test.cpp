// Story videos decoded from their files: the picture at the playhead, the length from the file,
// skip and replay, files that do not play, the worker thread, and the driver's shots.
#include "harness.h"

#include "desktop/cli.h"
#include "menus/Video_View.h"
#include "engine/director.h"
#include "engine/render/png_io.h"
#include "engine/render/software_renderer.h"
#include "zelvora/build_settings.h"

#ifdef ZELVORA_HAVE_VIDEO
#include "engine/video/decoding_backend.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

using testing_support::GameTest;
using zel::ui::VideoPlayer;
namespace fs = std::filesystem;

namespace {

constexpr const char* kIntro = "Zelvora_celebration_intro.mp4";
constexpr zel::Vec2 kMiddle{384, 460};

// A clip of `seconds` whose pictures are red in its first second, green in its second, blue in
// its third, at 30 pictures a second, with a tone for its sound. False when ffmpeg cannot make it.
bool makeClip(const fs::path& out, double seconds, int width = 120, int height = 160) {
    std::ostringstream cmd;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    cmd << "ffmpeg -nostdin -y -loglevel error";
    for (const char* c : {"red", "lime", "blue"}) cmd << " -f lavfi -i color=c=" << c << ":s=" << size << ":r=30:d=1";
    cmd << " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3"
        << " -filter_complex \"[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]\" -map \"[v]\" -map 3:a -t " << seconds
        << " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -movflags +faststart '" << out.string() << "'";
    return std::system(cmd.str().c_str()) == 0 && fs::file_size(out) > 0;
}

enum class Hue { Red, Green, Blue, Black, Other };
Hue hueOf(zel::Color4B c) {
    auto near = [](int v, int want) { return std::abs(v - want) <= 40; };
    if (near(c.r, 255) && near(c.g, 0) && near(c.b, 0)) return Hue::Red;
    if (near(c.r, 0) && near(c.g, 255) && near(c.b, 0)) return Hue::Green;
    if (near(c.r, 0) && near(c.g, 0) && near(c.b, 255)) return Hue::Blue;
    if (c.r < 10 && c.g < 10 && c.b < 10) return Hue::Black;
    return Hue::Other;
}
const char* name(Hue h) {
    switch (h) {
    case Hue::Red: return "red";
    case Hue::Green: return "green";
    case Hue::Blue: return "blue";
    case Hue::Black: return "black";
    default: return "other";
    }
}

} // namespace

class DecodedVideoTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        pack_ = dir_ / "pack";
        fs::create_directories(pack_);
        options_.assetDirs = {pack_};
        options_.video = std::make_shared<zel::video::DecodingVideoBackend>(std::make_shared<zel::video::LoggedVideoSound>());
    }
    void TearDown() override {
        renderer_.reset();
        GameTest::TearDown();
    }
    void needClip(double seconds, const std::string& file = kIntro) {
        if (!makeClip(pack_ / file, seconds)) GTEST_SKIP() << "ffmpeg with libx264 and aac could not make a test clip";
    }

    // The introduction's screen, as the title screen's play button opens it; returns its player,
    // with the frame that started it run.
    VideoPlayer* openIntro() {
        boot();
        s().advance(1.0);
        isFromMain = true;
        game::replaceWithScreen("Video_View", zel::Transition::fade(1.0f));
        s().frames(1);
        auto* v = dynamic_cast<Video_View*>(s().scene()->getChildren().front());
        if (!v) {
            ADD_FAILURE() << "no story video screen";
            return nullptr;
        }
        if (!renderer_) renderer_ = std::make_unique<zel::SoftwareRenderer>();
        return v->player;
    }
    // Frames until the playhead is at `seconds` (a whole number of frames from the start).
    void playTo(VideoPlayer* p, double seconds) {
        const int want = static_cast<int>(std::lround(seconds * 60));
        const int now = static_cast<int>(std::lround(p->getCurrentTime() * 60));
        ASSERT_GE(want, now);
        s().frames(want - now);
        ASSERT_NEAR(p->getCurrentTime(), seconds, 1e-6);
    }
    Hue shownAt(zel::Vec2 design = kMiddle) {
        renderer_->drawCurrent();
        return hueOf(renderer_->pixelAt(design));
    }
    bool logged(const std::string& needle) {
        for (const auto* r : s().log().find("log"))
            if (r->str("text").find(needle) != std::string::npos) return true;
        return false;
    }

    fs::path pack_;
    std::unique_ptr<zel::SoftwareRenderer> renderer_;
};

// The picture of each second, on the very frames the playhead crosses from one to the next.
TEST_F(DecodedVideoTest, ShowsThePictureAtThePlayhead) {
    needClip(3);
    VideoPlayer* p = openIntro();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->getDuration(), 3.0, 1.0 / 60);
    EXPECT_FALSE(p->clip()->isStandIn());
    EXPECT_EQ(shownAt(), Hue::Red) << "the first picture from the frame that starts it";
    const struct {
        double at;
        Hue want;
    } steps[] = {{0.5, Hue::Red}, {59 / 60.0, Hue::Red}, {1.0, Hue::Green}, {1.5, Hue::Green},
                 {119 / 60.0, Hue::Green}, {2.0, Hue::Blue}, {2.5, Hue::Blue}};
    for (const auto& step : steps) {
        playTo(p, step.at);
        EXPECT_EQ(name(shownAt()), std::string(name(step.want))) << "at " << step.at << " s";
    }
}

// Full-screen, the picture covers the screen, and what the screen draws after the player (its
// frame, the skip button) stays on top of it.
TEST_F(DecodedVideoTest, TheSkipButtonStaysOverTheFullScreenPicture) {
    needClip(3);
    const fs::path art = fs::path(ZELVORA_PACK_DIR) / "Btn_skip.png";
    if (!fs::exists(art)) GTEST_SKIP() << "no stand-in pack with the skip button";
    fs::copy_file(art, pack_ / "Btn_skip.png");
    VideoPlayer* p = openIntro();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(shownAt({384, 1010}), Hue::Red) << "above the content rectangle: the screen is the video's";
    EXPECT_NE(hueOf(renderer_->pixelAt({707, 979})), Hue::Red) << "the skip button";
}

TEST_F(DecodedVideoTest, CompletesInTheFrameItsLengthGives) {
    for (double length : {3.0, 2.5}) {
        SCOPED_TRACE(length);
        needClip(length);
        VideoPlayer* p = openIntro();
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->getDuration(), length, 1.0 / 60);
        int frames = 0;
        // The screen stops the player as soon as it completes: the log says when.
        while (s().log().count("video", "event", "COMPLETED") == 0 && frames < 600) {
            s().frames(1);
            ++frames;
        }
        EXPECT_NEAR(frames, length * 60, 1);
        EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 1u);
        EXPECT_TRUE(runUntilShown("loading_add", 2)) << "the story moves on";
        const auto sound = s().log().find("video_audio");
        ASSERT_EQ(sound.size(), 2u);
        EXPECT_EQ(sound[0]->str("event"), "start");
        EXPECT_EQ(sound[1]->str("event"), "stop");
        fs::remove(pack_ / kIntro);
    }
}

TEST_F(DecodedVideoTest, SkipPausesAtOnceAndReplayStartsFromTheFirstPicture) {
    needClip(3);
    VideoPlayer* p = openIntro();
    ASSERT_NE(p, nullptr);
    playTo(p, 1.5);
    s().tap(707, 979);
    EXPECT_TRUE(p->isPaused()) << "in the frame of the tap";
    EXPECT_EQ(s().log().count("video", "event", "PAUSED"), 1u);
    ASSERT_EQ(s().log().count("video_audio", "event", "stop"), 1u) << "its sound stops with it";
    const double held = p->getCurrentTime();
    s().frames(5);
    EXPECT_EQ(p->getCurrentTime(), held);
    EXPECT_EQ(shownAt(), Hue::Green) << "the picture holds";
    EXPECT_TRUE(runUntilShown("loading_add", 3));
    s().advance(3);
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 0u);

    // The same file again, on a new screen and on the same player after the end.
    p = openIntro();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(shownAt(), Hue::Red);
    playTo(p, 2.5);
    EXPECT_EQ(shownAt(), Hue::Blue);
    p->stop();
    p->play();
    EXPECT_EQ(shownAt(), Hue::Red) << "a replay starts from the first picture";
    playTo(p, 1.25);
    EXPECT_EQ(shownAt(), Hue::Green);
    const auto starts = s().log().find("video_audio", "event", "start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]->number("at"), 0) << "the sound starts over too";
}

// Files that do not play give the timed stand-in, say why, and the story goes on.
TEST_F(DecodedVideoTest, FilesThatDoNotPlayGiveTheStandIn) {
    needClip(3, "whole.mp4");
    const std::string whole = [&] {
        std::ifstream in(pack_ / "whole.mp4", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    fs::remove(pack_ / "whole.mp4");
    const struct {
        const char* what;
        std::string bytes;  // empty with `present` false: no file
        bool present;
        const char* said;
    } cases[] = {
        {"missing", "", false, "not found"},
        {"empty", "", true, "cannot be opened"},
        {"the header cut off", whole.substr(0, 300), true, "stand-in"},
        {"not a video", "These are not the pictures you are looking for.\n", true, "stand-in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(pack_ / kIntro);
        if (c.present) std::ofstream(pack_ / kIntro, std::ios::binary) << c.bytes;
        VideoPlayer* p = openIntro();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->clip()->isStandIn());
        EXPECT_TRUE(logged(std::string("video ") + kIntro)) << "a debug line names the file";
        EXPECT_TRUE(logged(c.said));
        EXPECT_EQ(shownAt(), Hue::Black) << "no picture";
        EXPECT_TRUE(runUntilShown("loading_add", p->getDuration() + 2)) << "the screen moves on";
        EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 1u);
    }
    // Cut short in its pictures: what it has plays, the last picture stays, and it completes at
    // the length its header gives.
    std::ofstream(pack_ / kIntro, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() * 2 / 5);
    VideoPlayer* p = openIntro();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->clip()->isStandIn());
    EXPECT_EQ(shownAt(), Hue::Red);
    playTo(p, 2.9);
    const Hue last = shownAt();
    EXPECT_NE(last, Hue::Black);
    EXPECT_TRUE(logged("cut short")) << "a debug line says where its pictures end";
    EXPECT_TRUE(runUntilShown("loading_add", 2));
    EXPECT_EQ(s().log().count("video", "event", "COMPLETED"), 1u);
}

// A player that is not full-screen draws in its content rectangle, aspect kept, under its
// transform and opacity.
TEST_F(DecodedVideoTest, DrawsInTheContentRectangleLetterboxed) {
    needClip(3);
    VideoPlayer* p = openIntro();
    ASSERT_NE(p, nullptr);
    p->setFullScreenEnabled(false);
    p->setContentSize({400, 200});  // wider than the 3:4 clip: bars left and right
    p->setPosition(384, 500);
    const zel::Rect r = p->pictureRect({120, 160}, std::nullopt);
    EXPECT_FLOAT_EQ(r.size.height, 200);
    EXPECT_FLOAT_EQ(r.size.width, 150);
    EXPECT_FLOAT_EQ(r.origin.x, 125);
    EXPECT_EQ(shownAt({384, 500}), Hue::Red);
    EXPECT_EQ(shownAt({384 - 200 + 60, 500}), Hue::Black) << "the bar beside the picture";
    EXPECT_EQ(shownAt({384 + 60, 500}), Hue::Red);
    p->setScale(0.5f);
    EXPECT_EQ(shownAt({384 + 60, 500}), Hue::Black) << "at half size the picture is 75 wide";
    EXPECT_EQ(shownAt({384 + 30, 500}), Hue::Red);
    p->setScale(1);
    p->setOpacity(128);
    renderer_->drawCurrent();
    const zel::Color4B half = renderer_->pixelAt({384, 500});
    EXPECT_NEAR(half.r, 128, 30) << "half opacity over what lies beneath";
}

// Play, skip and leave, over and over, with the pictures drawn and not: the worker thread comes
// and goes with each clip (run it under ThreadSanitizer: the tsan preset).
TEST_F(DecodedVideoTest, PlaySkipAndLeaveRepeatedly) {
    needClip(3);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        VideoPlayer* p = openIntro();
        ASSERT_NE(p, nullptr);
        s().frames(20 + 17 * round % 90);
        if (round % 3 != 2) shownAt();
        switch (round % 4) {
        case 0: s().tap(707, 979); break;                                         // skip
        case 1: game::replaceWithScreen("Title_Screen", zel::Transition::fade(0.2f)); break;  // leave
        case 2: p->stop(); p->play(); break;                                       // replay
        case 3: p->pause(); p->resume(); break;
        }
        s().frames(3);
        if (round % 2) shownAt();
    }
}

// The driver uses the decoding backend for a file the pack has: a `shot` shows the picture;
// --no-video keeps the timing-only backend.
TEST_F(DecodedVideoTest, DriverShotsShowThePicture) {
    needClip(3);
    const fs::path script = dir_ / "video.script", shots = dir_ / "shots";
    // The title screen's play button at 1.5 s; the video starts with the screen.
    std::ofstream(script) << "wait 1.5\ntap 663 512\nwait 0.5\nshot a.png\nwait 1\nshot b.png\nwait 1\nshot c.png\n";
    for (bool noVideo : {false, true}) {
        SCOPED_TRACE(noVideo);
        std::vector<std::string> args{"--headless", "--script", script.string(), "--assets", pack_.string(),
                                      "--shots",    shots.string(), "--store", (dir_ / "s.txt").string(), "--log",
                                      (dir_ / "log.txt").string()};
        if (noVideo) args.push_back("--no-video");
        std::ostringstream out, err;
        std::istringstream in;
        ASSERT_EQ(cli::runProgram(args, in, out, err), 0) << err.str();
        const char* want[] = {"red", "green", "blue"};
        const char* shot[] = {"a.png", "b.png", "c.png"};
        for (int i = 0; i < 3; ++i) {
            std::string why;
            auto png = zel::png::readFile(shots / shot[i], &why);
            ASSERT_TRUE(png) << why;
            const std::size_t at = (static_cast<std::size_t>(1024 - 460) * png->width + 384) * 4;
            const zel::Color4B c{png->rgba[at], png->rgba[at + 1], png->rgba[at + 2], png->rgba[at + 3]};
            if (noVideo) EXPECT_NE(std::string(name(hueOf(c))), want[i]) << shot[i];
            else EXPECT_EQ(std::string(name(hueOf(c))), want[i]) << shot[i];
        }
    }
}

#endif
