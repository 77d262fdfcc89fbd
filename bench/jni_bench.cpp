// libzelvora's drawFrame on a 1080 × 1920 frame of the title screen (the renderer draws the frame
// the last step left, then it is copied into the host's RGBA bytes), against one full-frame pixman
// composite of that size (a translucent a8r8g8b8 image OVER another) timed in the same loop.
// The target: drawFrame within 3.2 × the composite (medians of the thread's CPU time).
//
// It drives the library through its C++ entry points, as the JNI ones do, without a VM.
#include "jni/frame_output.h"
#include "jni/game_runner.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

void launchOnce() {
    static bool launched = [] {
        game::jni::StartRequest request;
        request.frameWidth = kWidth;
        request.frameHeight = kHeight;
        request.assetsDir = ZELVORA_PACK_DIR;
        {
            game::jni::GameCall call("start");
            game::jni::start(request);
        }
        // The title screen's entrance is over by 2.5 s: its steady state, fireworks and hops.
        for (int i = 0; i < 150; ++i) {
            game::jni::GameCall call("step");
            game::jni::step();
        }
        return true;
    }();
    (void)launched;
}

// The thread's own CPU time, in ms: other programs on a busy machine do not count against either side.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_DrawFrameAgainstComposite(benchmark::State& state) {
    launchOnce();
    std::vector<std::uint8_t> host(static_cast<std::size_t>(kWidth) * kHeight * 4);
    const game::jni::PixelTarget target{host.data(), kWidth, kHeight, kWidth * 4};

    // The composite's images: a translucent gradient over an opaque one, as a frame's art is.
    std::vector<std::uint32_t> srcBits(static_cast<std::size_t>(kWidth) * kHeight), dstBits(srcBits.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t a = static_cast<std::uint32_t>((x + y) & 0xFF);
            srcBits[static_cast<std::size_t>(y) * kWidth + x] = (a << 24) | ((a * 3 / 4) << 16) | ((a / 2) << 8) | (a / 4);
            dstBits[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | static_cast<std::uint32_t>((x ^ y) & 0xFFFFFF);
        }
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, srcBits.data(), kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dstBits.data(), kWidth * 4);

    std::vector<double> draws, composites;
    bool painted = true;
    for (auto _ : state) {
        {
            // A new frame each time, as a host steps and draws: the renderer has to draw it.
            game::jni::GameCall call("step");
            game::jni::step();
        }
        const double t0 = cpuMs();
        {
            game::jni::GameCall call("drawFrame");
            painted = game::jni::paintFrame(target) && painted;
        }
        benchmark::DoNotOptimize(host.data());
        const double t1 = cpuMs();
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dstBits.data());
        const double t2 = cpuMs();
        draws.push_back(t1 - t0);
        composites.push_back(t2 - t1);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    if (!painted) state.SkipWithError("drawFrame painted nothing: a build without the renderer");
    const double d = median(draws), c = median(composites);
    state.counters["drawFrame_ms"] = d;
    state.counters["composite_ms"] = c;
    state.counters["ratio"] = c > 0 ? d / c : 0;
    state.counters["within_3.2x"] = c > 0 && d <= 3.2 * c ? 1 : 0;
}
BENCHMARK(BM_DrawFrameAgainstComposite)->Unit(benchmark::kMillisecond)->Iterations(300);

// The same frame asked for again without a step: only the copy into the host's bytes.
void BM_DrawFrameUnchanged(benchmark::State& state) {
    launchOnce();
    std::vector<std::uint8_t> host(static_cast<std::size_t>(kWidth) * kHeight * 4);
    const game::jni::PixelTarget target{host.data(), kWidth, kHeight, kWidth * 4};
    for (auto _ : state) {
        game::jni::GameCall call("drawFrame");
        benchmark::DoNotOptimize(game::jni::paintFrame(target));
    }
}
BENCHMARK(BM_DrawFrameUnchanged)->Unit(benchmark::kMillisecond);

// A host whose buffer is a quarter of the frame each way: the scaled copy.
void BM_DrawFrameScaled(benchmark::State& state) {
    launchOnce();
    std::vector<std::uint8_t> host(static_cast<std::size_t>(270) * 480 * 4);
    const game::jni::PixelTarget target{host.data(), 270, 480, 270 * 4};
    for (auto _ : state) {
        game::jni::GameCall call("drawFrame");
        benchmark::DoNotOptimize(game::jni::paintFrame(target));
    }
}
BENCHMARK(BM_DrawFrameScaled)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
