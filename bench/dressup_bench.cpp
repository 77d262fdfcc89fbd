// Frame cost of dress-up with the stand-in pack's twenty lamp skeletons loaded and advancing (two
// shown, eighteen at scale 0): the logic of one frame, and the drawing of one frame against a
// full-frame pixman composite of the same size, timed in the same run, at 768 × 1024 and at
// 1080 × 1920.
//
// The pack is the one the build generates next to this program (build/<preset>/assets/pack), or
// the folder ZELVORA_BENCH_PACK names.
#include "activities/dressup/dressupview.h"
#include "app/screen.h"
#include "harness/session.h"
#include "bench_support.h"
#include "engine/director.h"
#include "engine/render/software_renderer.h"
#include "engine/skeleton_node.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path packDir() {
    if (const char* dir = std::getenv("ZELVORA_BENCH_PACK")) return dir;
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "assets" / "pack";
}

game::SessionOptions packOptions(int w, int h) {
    game::SessionOptions o = bench::sessionOptions();
    o.assetDirs = {packDir()};
    o.frameWidth = w;
    o.frameHeight = h;
    return o;
}

// The screen after its list has scrolled into place; null when the pack lacks the lamps.
dressupview* openDressup(game::Session& s, benchmark::State& state) {
    s.launch();
    s.advance(1);
    game::replaceWithScreen("dressupview", zel::Transition::none());
    s.frames(1);
    s.advance(4);
    auto* v = dynamic_cast<dressupview*>(s.scene()->getChildren().front());
    int advancing = 0, hidden = 0;
    if (v)
        for (int k = 1; k <= dressupview::kLamps; ++k)
            for (const zel::SkeletonAnimation* a : {v->diva_anim_a[k], v->diva_anim_b[k]}) {
                advancing += a->isLoaded() && !a->animationName().empty();
                hidden += a->getScaleX() == 0;
            }
    if (!v || advancing != 2 * dressupview::kLamps) {
        state.SkipWithError(("no lamp skeletons in " + packDir().string() + " (build the pack, or set ZELVORA_BENCH_PACK)").c_str());
        return nullptr;
    }
    state.counters["lamps_advancing"] = advancing;
    state.counters["lamps_at_scale_0"] = hidden;
    return v;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_DressupFrameLogic(benchmark::State& state) {
    game::Session session(packOptions(768, 1024));
    if (!openDressup(session, state)) return;
    for (auto _ : state) session.frames(1);
}
BENCHMARK(BM_DressupFrameLogic)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One frame of the screen drawn, and beside it a full-frame OVER of an image of the frame's size
// with transparency (what any screen's background costs at the least), both timed per iteration.
void BM_DressupDrawAgainstFullFrameComposite(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    zel::SoftwareRenderer renderer;
    game::Session session(packOptions(w, h));
    if (!openDressup(session, state)) return;

    std::vector<std::uint32_t> src(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)), dst(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = 0xC0000000u | static_cast<std::uint32_t>(i * 2654435761u & 0x00BFBFBFu);
    pixman_image_t* srcImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, src.data(), w * 4);
    pixman_image_t* dstImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), w * 4);

    using Clock = std::chrono::steady_clock;
    std::vector<double> draw, composite;
    renderer.drawCurrent();  // images decoded before timing
    for (auto _ : state) {
        state.PauseTiming();
        session.frames(1);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
        const auto t1 = Clock::now();
        pixman_image_composite32(PIXMAN_OP_OVER, srcImage, nullptr, dstImage, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dst.data());
        const auto t2 = Clock::now();
        draw.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        composite.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double d = median(draw), c = median(composite);
    state.counters["draw_ms"] = d;
    state.counters["composite_ms"] = c;
    state.counters["ratio"] = c > 0 ? d / c : 0;
    // To see what was measured: ZELVORA_BENCH_SHOT=dressup.png
    if (const char* shot = std::getenv("ZELVORA_BENCH_SHOT")) renderer.savePng(shot);
    pixman_image_unref(srcImage);
    pixman_image_unref(dstImage);
}
BENCHMARK(BM_DressupDrawAgainstFullFrameComposite)
    ->Args({768, 1024})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace

BENCHMARK_MAIN();
