// Cost of a painting frame of the rangoli with 21 lamps placed: a fast stroke (40 stamps into the
// window-sized canvas) and the frame's draw through both clipping nodes, against one full-frame
// pixman composite of the same size measured in the same run (the `x_composite` counter), at
// 768 × 1024 and at 1080 × 1920; and the logic of that frame alone (the stroke reaches the canvas
// but nothing is painted or drawn).
//
// Runs on the generated asset pack (the lamps are its skeletons); without it the benchmarks say so
// and skip.
#include "activities/rangoli/rangoli_color.h"
#include "app/screen.h"
#include "harness/session.h"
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

#ifdef ZELVORA_PACK_DIR
const std::filesystem::path kPack = ZELVORA_PACK_DIR;
#else
const std::filesystem::path kPack;
#endif

game::SessionOptions packOptions(int width, int height) {
    game::SessionOptions o = bench::sessionOptions();
    o.assetDirs = {kPack};
    o.frameWidth = width;
    o.frameHeight = height;
    return o;
}

// The screen with 21 lamps placed and the pen in hand; null without the pack.
rangoli_color* paintingWithLamps(game::Session& s) {
    s.launch();
    s.advance(1.0);
    game::replaceWithScreen("rangoli_color", zel::Transition::none());
    s.frames(1);
    s.advance(1.2);
    auto* r = dynamic_cast<rangoli_color*>(s.scene()->getChildren().front());
    if (!r) return nullptr;
    s.tap(663, 774);  // the lamps
    s.advance(1.1);
    for (int n = 0; n < rangoli_color::kMaxLamps; ++n) {
        const zel::Rect box = game::Session::screenBox(r->lamp_strip->getChildByTag(rangoli_color::kFirstLampTag + n % 5));
        s.tap(box.getMidX(), box.getMidY());
    }
    s.tap(409, 769);  // the pen
    s.advance(1.1);
    return r->lamp_count == rangoli_color::kMaxLamps ? r : nullptr;
}

// A finger going to and fro 40 units at a time above the lamps (its tip over the pattern): every
// move stamps 40 times.
class Stroke {
public:
    explicit Stroke(game::Session& s) : session_(s) { send(&zel::Director::handleTouchBegin); session_.frames(1); }
    // Delivered with the next frame.
    void next() {
        x_ = x_ == 300 ? 340 : 300;
        send(&zel::Director::handleTouchMove);
    }

private:
    void send(void (zel::Director::*phase)(int, float, float)) {
        auto* director = zel::Director::getInstance();
        const zel::Vec2 v = director->getOpenGLView()->designToView({x_, 690});
        (director->*phase)(kFinger, v.x, v.y);
    }
    static constexpr int kFinger = 1 << 20;
    game::Session& session_;
    float x_ = 300;
};

// One OVER composite of a full-frame image with soft alpha onto the frame.
class FullFrame {
public:
    FullFrame(int width, int height)
        : src_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)), dst_(src_.size(), 0xff204060u),
          width_(width), height_(height) {
        for (std::size_t i = 0; i < src_.size(); ++i) {
            const auto a = static_cast<std::uint32_t>(i * 7 % 256);
            src_[i] = a << 24 | (a / 2) << 16 | (a / 3) << 8 | (a / 4);
        }
        s_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, src_.data(), width * 4);
        d_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, dst_.data(), width * 4);
    }
    ~FullFrame() {
        pixman_image_unref(s_);
        pixman_image_unref(d_);
    }
    FullFrame(const FullFrame&) = delete;
    FullFrame& operator=(const FullFrame&) = delete;
    void composite() {
        pixman_image_composite32(PIXMAN_OP_OVER, s_, nullptr, d_, 0, 0, 0, 0, 0, 0, width_, height_);
        benchmark::DoNotOptimize(dst_.data());
    }
    // The median of 31 composites, in seconds.
    double seconds() {
        std::vector<double> runs;
        for (int k = 0; k < 31; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            composite();
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::nth_element(runs.begin(), runs.begin() + 15, runs.end());
        return runs[15];
    }

private:
    std::vector<std::uint32_t> src_, dst_;
    int width_, height_;
    pixman_image_t* s_ = nullptr;
    pixman_image_t* d_ = nullptr;
};

void BM_FullFrameComposite(benchmark::State& state) {
    FullFrame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) frame.composite();
}

// The stroke's stamps land in the canvas during the frame's input; then the frame is drawn.
void BM_RangoliStrokeAndDraw(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    game::Session session(packOptions(w, h));
    zel::SoftwareRenderer renderer;
    rangoli_color* r = paintingWithLamps(session);
    if (!r) {
        state.SkipWithError(("no rangoli with 21 lamps: is the asset pack at " + kPack.string() + "?").c_str());
        return;
    }
    Stroke stroke(session);
    // The first frames decode the screen's pictures and make what is kept from frame to frame
    // (the clip masks, scaled copies): the screen's first frame, not a painting one.
    for (int k = 0; k < 3; ++k) renderer.drawCurrent();
    double total = 0, painting = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        stroke.next();
        session.frames(1);
        const auto t1 = std::chrono::steady_clock::now();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
        const auto t2 = std::chrono::steady_clock::now();
        total += std::chrono::duration<double>(t2 - t0).count();
        painting += std::chrono::duration<double>(t1 - t0).count();
    }
    const double composite = FullFrame(w, h).seconds();
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_composite"] = total / n / composite;
    // The two halves: the frame with its stroke (the stamps painted), and the frame's draw.
    state.counters["stroke_ms"] = painting / n * 1e3;
    state.counters["draw_ms"] = (total - painting) / n * 1e3;
    state.counters["composite_ms"] = composite * 1e3;
    state.counters["stamps"] = static_cast<double>(r->canvas->getDrawCount()) / static_cast<double>(state.iterations() + 1);
}

// The same frame without drawing: the stroke reaches the canvas (counted, not painted), 21 lamps
// advance, the strips and icons run.
void BM_RangoliStrokeFrameLogic(benchmark::State& state) {
    game::Session session(packOptions(768, 1024));
    rangoli_color* r = paintingWithLamps(session);
    if (!r) {
        state.SkipWithError(("no rangoli with 21 lamps: is the asset pack at " + kPack.string() + "?").c_str());
        return;
    }
    Stroke stroke(session);
    for (auto _ : state) {
        stroke.next();
        session.frames(1);
    }
    state.counters["stamps"] = static_cast<double>(r->canvas->getDrawCount()) / static_cast<double>(state.iterations() + 1);
}

} // namespace

BENCHMARK(BM_FullFrameComposite)->Args({768, 1024})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangoliStrokeAndDraw)->Args({768, 1024})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangoliStrokeFrameLogic)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
