// Frame cost of the firecrackers while the scene follows the rocket up: the layer and the panel
// scrolling, the rocket rising, the lamp flickering, the sparkler flying off, and every skeleton
// advancing (the three crackers not picked play theirs hidden).
// Logic alone in manifest mode; drawing with the stand-in pack against one full-frame pixman
// composite of the same size, timed in the same run.
#include "activities/crackers/Crackers_View.h"
#include "app/globals.h"
#include "app/screen.h"
#include "harness/session.h"
#include "bench_support.h"
#include "engine/director.h"
#include "engine/render/software_renderer.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The stand-in pack the build generates next to the benchmark programs.
fs::path standInPack() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("assets/pack") : exe.parent_path() / "assets" / "pack";
}

// Drives one rocket turn by touches, as a child plays it, up to the first frame of the scroll.
class RocketTurn {
public:
    explicit RocketTurn(game::Session& s) : s_(s) {}

    Crackers_View* open() {
        s_.launch();
        s_.advance(1.0);
        isWhichLevel = 7;
        game::replaceWithScreen("Crackers_View", zel::Transition::none());
        s_.advance(1.2);
        view_ = dynamic_cast<Crackers_View*>(s_.scene()->getChildren().front());
        return view_;
    }

    // False when the turn did not reach the scroll (the screen changed under the benchmark).
    bool start() {
        if (!view_) return false;
        view_->buttonReset();
        s_.advance(0.5);
        const zel::Rect button = game::Session::screenBox(view_->cracker_buttons[Crackers_View::kRocket - 1]);
        s_.tap(button.getMidX(), button.getMidY());
        s_.advance(3.6);
        dragTipTo({75, 467});
        s_.advance(0.6);
        dragTipTo(Crackers_View::fusePosition(Crackers_View::kRocket));
        if (view_->crackers[Crackers_View::kRocket - 1]->animationName() != "Animation" &&
            view_->crackers[Crackers_View::kRocket - 1]->isLoaded())
            return false;
        // The crackers not picked wait hidden in their unlit pose; playing theirs too makes every
        // skeleton advance in the measured frames (hidden, they still draw nothing).
        for (zel::SkeletonAnimation* c : view_->crackers)
            if (c != view_->crackers[Crackers_View::kRocket - 1]) c->setAnimation(0, "Animation", true);
        s_.advance(0.55);  // the scroll has begun
        framesLeft_ = 200;  // of its 210
        return view_->getPositionY() < 0;
    }
    // One frame of the scroll is left to run.
    bool scrolling() const { return framesLeft_ > 0; }
    void frame() {
        s_.frames(1);
        --framesLeft_;
    }

private:
    void dragTipTo(zel::Vec2 target) {
        const zel::Vec2 tip = view_->convertToNodeSpace(view_->sparkler->convertToWorldSpace(view_->tip_marker->getPosition()));
        const zel::Vec2 offset = tip - view_->sparkler->getPosition();
        const zel::Vec2 handle = view_->sparkler->getPosition() + zel::Vec2(160, 70);
        const zel::Vec2 finger = target - offset + zel::Vec2(160, 70);
        s_.drag(handle.x, handle.y, finger.x, finger.y, 0.3);
    }

    game::Session& s_;
    Crackers_View* view_ = nullptr;
    int framesLeft_ = 0;
};

void BM_CrackersRocketScrollLogic(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    RocketTurn turn(session);
    if (!turn.open() || !turn.start()) {
        state.SkipWithError("the rocket turn did not start");
        return;
    }
    for (auto _ : state) {
        if (!turn.scrolling()) {
            state.PauseTiming();
            const bool ok = turn.start();
            state.ResumeTiming();
            if (!ok) {
                state.SkipWithError("a later rocket turn did not start");
                return;
            }
        }
        turn.frame();
    }
}
BENCHMARK(BM_CrackersRocketScrollLogic)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Drawing a scroll frame against pixman blending one full frame of the same size: args are the
// device frame's width and height.
void BM_CrackersRocketScrollDraw(benchmark::State& state) {
    const fs::path pack = standInPack();
    if (!fs::exists(pack / "Rocket.json")) {
        state.SkipWithError(("no stand-in pack at " + pack.string()).c_str());
        return;
    }
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    game::SessionOptions o = bench::sessionOptions();
    o.assetDirs = {pack};
    o.frameWidth = w;
    o.frameHeight = h;
    game::Session session(o);
    zel::SoftwareRenderer renderer;
    RocketTurn turn(session);
    if (!turn.open() || !turn.start()) {
        state.SkipWithError("the rocket turn did not start");
        return;
    }

    // A full frame with varying alpha, so the composite really blends every pixel.
    std::vector<std::uint32_t> fbPixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::vector<std::uint32_t> srcPixels(fbPixels.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = 128 + static_cast<std::uint32_t>((x + y) % 128);
            const std::uint32_t c = (a * static_cast<std::uint32_t>(x % 256)) / 255;
            srcPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                (a << 24) | (c << 16) | ((a / 2) << 8) | (a / 3);
        }
    pixman_image_t* fb = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, fbPixels.data(), w * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, srcPixels.data(), w * 4);

    renderer.drawCurrent();  // decode and cache before timing
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        state.PauseTiming();
        if (!turn.scrolling() && !turn.start()) {
            state.ResumeTiming();
            state.SkipWithError("a later rocket turn did not start");
            break;
        }
        turn.frame();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
        const auto t1 = Clock::now();
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, fb, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(fbPixels.data());
        const auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double m1 = median(ours), m2 = median(theirs);
    state.counters["ours_ms"] = m1;
    state.counters["pixman_ms"] = m2;
    state.counters["ratio"] = m2 > 0 ? m1 / m2 : 0;
    // To see what was measured: ZELVORA_BENCH_SHOT=rocket.png
    if (const char* shot = std::getenv("ZELVORA_BENCH_SHOT")) renderer.savePng(shot);
    pixman_image_unref(src);
    pixman_image_unref(fb);
}
BENCHMARK(BM_CrackersRocketScrollDraw)->Args({768, 1024})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
