// The makeup level: a frame while the child drags the strip of one hundred thumbnails (input,
// timers, actions; nothing drawn), and the cost of drawing the screen with the stand-in pack,
// which must be about the cost of what is on screen: the screen as built against the same frame
// with only the thumbnails that are on screen, and against one full-frame pixman composite of
// the same frame size, measured in the same run, at two frame sizes.
#include "activities/makeup/MackUpView.h"
#include "app/globals.h"
#include "app/screen.h"
#include "harness/session.h"
#include "bench_support.h"
#include "engine/director.h"
#include "engine/render/png_io.h"
#include "engine/render/software_renderer.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The makeup screen of a fresh session once its strip has slid in and it takes touches.
MackUpView* openMakeup(game::Session& session) {
    session.launch();
    session.advance(1.0);
    isWhichLevel = 4;
    game::replaceWithScreen("MackUpView", zel::Transition::none());
    session.frames(1);
    session.advance(3.2);
    return dynamic_cast<MackUpView*>(session.scene()->getChildren().front());
}

// Each measured frame delivers one move of a finger that started on the bar.
void BM_MakeupFrameDuringStripDrag(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    MackUpView* view = openMakeup(session);
    if (!view) {
        state.SkipWithError("no makeup screen");
        return;
    }
    session.press(700, 30);
    if (!view->Strip_Drag) {
        state.SkipWithError("the finger did not take the strip");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        // Back and forth along the bar, never lifting.
        const float x = 384 + 300 * std::sin(static_cast<float>(frame++) * 0.02f);
        session.move(x, 30);
    }
    if (!view->Strip_Drag) state.SkipWithError("the drag ended during the run");
}
BENCHMARK(BM_MakeupFrameDuringStripDrag)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- Drawing ------------------------------------------------------------------------------------

fs::path packDir() {
#ifdef ZELVORA_PACK_DIR
    return ZELVORA_PACK_DIR;
#else
    return {};
#endif
}

// A premultiplied pixman image of a PNG, opaque ones marked so, as the renderer decodes them.
pixman_image_t* decode(const fs::path& file) {
    auto rgba = zel::png::readFile(file);
    if (!rgba) return nullptr;
    bool opaque = true;
    for (std::size_t i = 3; i < rgba->rgba.size() && opaque; i += 4) opaque = rgba->rgba[i] == 255;
    pixman_image_t* img = pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, rgba->width, rgba->height,
                                                   nullptr, rgba->width * 4);
    auto* out = reinterpret_cast<std::uint32_t*>(pixman_image_get_data(img));
    const std::size_t n = static_cast<std::size_t>(rgba->width) * static_cast<std::size_t>(rgba->height);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &rgba->rgba[i * 4];
        out[i] = zel::premultipliedArgb(zel::Color4B{p[0], p[1], p[2], p[3]});
    }
    return img;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The face with a style in every category (the heaviest the screen gets), the strip dragged into
// the middle of its range. Three frames are timed in turn, each iteration: the screen as built;
// the same scene with the off-screen thumbnails hidden; and pixman putting one full-frame image
// (the girl's face, with its transparent surroundings, stretched to the frame as the screen
// stretches it) over a frame of the same size.
void BM_MakeupDraw(benchmark::State& state) {
    const fs::path pack = packDir();
    if (pack.empty() || !fs::is_directory(pack)) {
        state.SkipWithError("no asset pack: build the asset_pack target");
        return;
    }
    game::SessionOptions o = bench::sessionOptions();
    o.assetDirs = {pack};
    o.frameWidth = static_cast<int>(state.range(0));
    o.frameHeight = static_cast<int>(state.range(1));
    game::Session session(o);
    zel::SoftwareRenderer renderer;
    MackUpView* view = openMakeup(session);
    if (!view) {
        state.SkipWithError("no makeup screen");
        return;
    }
    for (int c = 0; c < MackUpView::kCategories; ++c) MackUpView::categoryGlobal(c) = 1 + (3 * c) % 10;
    game::replaceWithScreen("MackUpView", zel::Transition::none());
    session.frames(1);
    session.advance(3.2);
    view = dynamic_cast<MackUpView*>(session.scene()->getChildren().front());
    view->Thumb_Strip->setPositionX(-6000);
    session.frames(1);

    std::vector<zel::Sprite*> offScreen;
    int shown = 0;
    for (zel::Sprite* t : view->Thumbs) {
        const zel::Rect box = game::Session::screenBox(t);
        if (box.getMaxX() <= 0 || box.getMinX() >= 768)
            offScreen.push_back(t);
        else
            ++shown;
    }

    const int w = o.frameWidth, h = o.frameHeight;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    pixman_image_t* frame = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
    pixman_image_t* full = decode(pack / "MV_charecter.png");
    if (!full) {
        state.SkipWithError("MV_charecter.png unreadable");
        return;
    }
    const double sx = static_cast<double>(pixman_image_get_width(full)) / w, sy = static_cast<double>(pixman_image_get_height(full)) / h;
    if (w != pixman_image_get_width(full) || h != pixman_image_get_height(full)) {
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
        pixman_image_set_transform(full, &t);
        pixman_image_set_filter(full, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(full, PIXMAN_REPEAT_PAD);
    }

    using Clock = std::chrono::steady_clock;
    std::vector<double> asBuilt, visibleOnly, composite;
    renderer.drawCurrent();  // decode and cache before timing
    for (auto _ : state) {
        auto t0 = Clock::now();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
        auto t1 = Clock::now();
        for (zel::Sprite* t : offScreen) t->setVisible(false);
        auto t2 = Clock::now();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
        auto t3 = Clock::now();
        for (zel::Sprite* t : offScreen) t->setVisible(true);
        auto t4 = Clock::now();
        pixman_image_composite32(PIXMAN_OP_OVER, full, nullptr, frame, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(pixels.data());
        auto t5 = Clock::now();
        asBuilt.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        visibleOnly.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        composite.push_back(std::chrono::duration<double, std::milli>(t5 - t4).count());
    }
    const double built = median(asBuilt), visible = median(visibleOnly), reference = median(composite);
    state.counters["as_built_ms"] = built;
    state.counters["visible_only_ms"] = visible;
    state.counters["full_frame_composite_ms"] = reference;
    state.counters["built_vs_visible"] = visible > 0 ? built / visible : 0;
    state.counters["built_vs_composite"] = reference > 0 ? built / reference : 0;
    state.counters["thumbs_on_screen"] = shown;
    // To see what was measured: ZELVORA_BENCH_SHOT=makeup.png
    if (const char* shot = std::getenv("ZELVORA_BENCH_SHOT")) renderer.savePng(shot);
    pixman_image_unref(full);
    pixman_image_unref(frame);
}
BENCHMARK(BM_MakeupDraw)->Args({768, 1024})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
