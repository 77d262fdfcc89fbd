// The spa's costs: a fast soap stroke (100 erase stamps into the window-sized paint texture plus
// the 70-dot coverage scan), the logic of one idle frame, and one drawn frame against a full-frame
// pixman composite of the same size measured in the same run, at 768 × 1024 and 1080 × 1920.
//
// Uses the build's stand-in asset pack, so the stamps and the face are the images the game shows.
#include "activities/spa/SpaView.h"
#include "app/screen.h"
#include "bench_support.h"
#include "engine/director.h"
#include "engine/render/software_renderer.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace {

game::SessionOptions spaOptions(int width = 768, int height = 1024) {
    game::SessionOptions o = bench::sessionOptions();
    o.assetDirs = {ZELVORA_PACK_DIR};
    o.frameWidth = width;
    o.frameHeight = height;
    return o;
}

// The spa on screen and taking touches; made after the renderer, so the paint texture is painted.
SpaView* openSpa(game::Session& session) {
    session.launch();
    session.advance(0.5);
    game::replaceWithScreen("SpaView", zel::Transition::none());
    session.advance(1.2);
    return dynamic_cast<SpaView*>(session.scene()->getChildren().front());
}

// A rinse, so the ten drops are on the face and falling, as they are for most of a treatment.
void rinse(game::Session& session) {
    session.press(182, 122);  // the soap
    session.move(300, 470);
    session.move(340, 470);
    session.release(340, 470);
    session.advance(0.4);
    session.press(600, 151);  // the shower, its spray on the cheek
    session.move(533, 520);
    session.advance(2.2);
    session.release(533, 520);
    session.advance(0.4);
}

// One move of the soap across the cheek, 100 units long: the finger's own frame included.
void BM_SpaSoapStroke(benchmark::State& state) {
    game::Session session(spaOptions());
    zel::SoftwareRenderer renderer;
    SpaView* spa = openSpa(session);
    session.press(182, 122);
    session.move(280, 470);
    float x = 280;
    for (auto _ : state) {
        x = x == 280 ? 380 : 280;
        session.move(x, 470);
    }
    state.counters["stamps_per_move"] = 100;
    state.counters["in_hand"] = spa && spa->Tool_In_Hand ? 1 : 0;
    session.release(x, 470);
}
BENCHMARK(BM_SpaSoapStroke)->Unit(benchmark::kMicrosecond);

// One idle frame of logic: sixteen tools, seventy dots, ten falling drops, the bubbles running.
void BM_SpaIdleFrameLogic(benchmark::State& state) {
    game::Session session(spaOptions());  // the pack's particle files: the bubbles really run
    SpaView* spa = openSpa(session);
    rinse(session);
    int drops = 0;
    if (spa)
        for (const zel::Sprite* drop : spa->Water_Drops) drops += drop->isVisible();
    for (auto _ : state) session.frames(1);
    state.counters["drops_shown"] = drops;
}
BENCHMARK(BM_SpaIdleFrameLogic)->Unit(benchmark::kMicrosecond);

// One drawn frame of the rinsed spa against pixman compositing one full-frame image over the
// framebuffer, medians of the same run; `ratio` is the budget's measure (under 3.2).
void BM_SpaDrawnFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    game::Session session(spaOptions(w, h));
    zel::SoftwareRenderer renderer;
    openSpa(session);
    rinse(session);
    session.advance(2.0);  // the rinse's sparkle has died away

    std::vector<std::uint32_t> src(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xff336699u);
    std::vector<std::uint32_t> dst(src.size(), 0);
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, src.data(), w * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), w * 4);

    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, theirs;
    renderer.drawCurrent();  // decode and cache before timing
    for (auto _ : state) {
        state.PauseTiming();
        session.frames(1);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
        const auto t1 = Clock::now();
        pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dst.data());
        const auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double m1 = median(ours), m2 = median(theirs);
    state.counters["spa_ms"] = m1;
    state.counters["composite_ms"] = m2;
    state.counters["ratio"] = m2 > 0 ? m1 / m2 : 0;
    pixman_image_unref(from);
    pixman_image_unref(to);
}
BENCHMARK(BM_SpaDrawnFrame)->Args({768, 1024})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
