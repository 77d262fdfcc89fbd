// A story video decoded as it plays: the main thread's cost per frame (the frame's logic, taking
// the picture at the playhead from the worker, drawing the screen) against one full-frame pixman
// composite of the same size, measured in the same run. The clip: 690 × 922 H.264 at 30 pictures
// a second, made with ffmpeg at the start.
#include "bench_support.h"

#include "app/globals.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/render/software_renderer.h"
#include "engine/ui/video_player.h"
#include "engine/video/decoding_backend.h"
#include "harness/session.h"
#include "menus/Video_View.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A moving test picture with a tone, so every picture differs and decodes at full cost.
bool makeClip(const fs::path& out) {
    const std::string cmd = "ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=s=690x922:r=30:d=12 "
                            "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=12 -c:v libx264 -preset fast "
                            "-pix_fmt yuv420p -c:a aac -movflags +faststart '" + out.string() + "'";
    return std::system(cmd.c_str()) == 0;
}

void BM_StoryVideoFrame(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("zelvora-video-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    if (!makeClip(dir / "Zelvora_celebration_intro.mp4")) {
        state.SkipWithError("ffmpeg with libx264 could not make the clip");
        return;
    }
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    game::SessionOptions o = bench::sessionOptions();
    o.assetDirs = {dir};
    o.frameWidth = w;
    o.frameHeight = h;
    o.video = std::make_shared<zel::video::DecodingVideoBackend>(std::make_shared<zel::video::LoggedVideoSound>());
    {
        game::Session session(o);
        zel::SoftwareRenderer renderer;
        session.launch();
        session.advance(1.0);
        isFromMain = true;
        game::replaceWithScreen("Video_View", zel::Transition::fade(1.0f));
        session.advance(1.1);
        auto* view = dynamic_cast<Video_View*>(session.scene()->getChildren().front());
        if (!view || !view->player->clip() || view->player->clip()->isStandIn()) {
            state.SkipWithError("the clip did not open");
            return;
        }
        zel::ui::VideoPlayer* player = view->player;

        std::vector<std::uint32_t> fbPixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        std::vector<std::uint32_t> srcPixels(fbPixels.size());
        for (std::size_t i = 0; i < srcPixels.size(); ++i) {
            const std::uint32_t a = 128 + static_cast<std::uint32_t>(i % 128);
            srcPixels[i] = (a << 24) | ((a / 2) << 16) | ((a / 3) << 8) | (a / 4);
        }
        pixman_image_t* fb = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, fbPixels.data(), w * 4);
        pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, srcPixels.data(), w * 4);

        renderer.drawCurrent();
        std::vector<double> ours, theirs, logic;
        double worst = 0;
        for (auto _ : state) {
            // A replay before the end: the screen would move on at the end.
            if (player->getCurrentTime() > player->getDuration() - 0.5) {
                state.PauseTiming();
                player->stop();
                player->play();
                state.ResumeTiming();
            }
            const auto t0 = Clock::now();
            session.frames(1);
            const auto tl = Clock::now();
            renderer.drawCurrent();
            benchmark::DoNotOptimize(renderer.pixels());
            const auto t1 = Clock::now();
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, fb, 0, 0, 0, 0, 0, 0, w, h);
            benchmark::DoNotOptimize(fbPixels.data());
            const auto t2 = Clock::now();
            ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            logic.push_back(std::chrono::duration<double, std::milli>(tl - t0).count());
            theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            worst = std::max(worst, ours.back());
        }
        const double m1 = median(ours), m2 = median(theirs);
        state.counters["frame_ms"] = m1;
        state.counters["worst_ms"] = worst;
        state.counters["logic_ms"] = median(logic);
        state.counters["pixman_ms"] = m2;
        state.counters["ratio"] = m2 > 0 ? m1 / m2 : 0;
        // To see what was measured: ZELVORA_BENCH_SHOT=video.png
        if (const char* shot = std::getenv("ZELVORA_BENCH_SHOT")) renderer.savePng(shot);
        pixman_image_unref(src);
        pixman_image_unref(fb);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
// 600 frames: ten seconds of the clip at 60 frames a second.
BENCHMARK(BM_StoryVideoFrame)->Args({768, 1024})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace

BENCHMARK_MAIN();
