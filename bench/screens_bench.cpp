// Drawing cost of every screen a child can reach, at the tablet's 768 × 1024 and a phone's
// 1080 × 1920, each frame set against the yardstick: pixman putting one full translucent image of
// the frame's size over the frame, timed right after each frame (the ratio given is the median of
// the frames' ratios, so a busy machine slows both alike). The game runs on the stand-in pack and
// gets to each screen through the harness as a child does (taps, the back key, time passing);
// between two drawn frames one frame of the game runs, untimed.
//
// A screen is one line of the table in `screens()`; every story level whose activity this build
// has joins on its own. Targets: a drawn frame ≤ 3.2 × the yardstick (the level map ≤ 4 ×). The
// table at the end gives the ratios; `--benchmark_filter` picks screens as usual,
// ZELVORA_BENCH_SHOTS=DIR keeps the last frame of each, and ZELVORA_BENCH_GENERAL=1 draws with
// the renderer's general paths only.
#include "app/globals.h"
#include "app/screen.h"
#include "bench_support.h"
#include "engine/director.h"
#include "engine/render/software_renderer.h"
#include "engine/store.h"
#include "menus/story_levels.h"
#include "minigames/fruit/Zelvora_fruit_ninja.h"
#include "minigames/jigsaw/Jigsaw_SubLevel.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Design points of the flow screens (as the game tests name them).
constexpr zel::Vec2 kTitlePlay{663, 512};
constexpr zel::Vec2 kTitleMinigames{66, 843};
constexpr zel::Vec2 kVideoSkip{707, 979};
constexpr zel::Vec2 kMapNext{721, 512};
constexpr zel::Vec2 kMapPicture{384, 512};
constexpr zel::Vec2 kMinigameNext{699, 561};
constexpr zel::Vec2 kMinigamePicture{384, 556};
constexpr zel::Vec2 kJigsawFirstCategory{384, 842};

// Playing the game up to a screen. Each step returns false when the game did not go where a
// child's touch should have taken it.
struct Walk {
    game::Session& s;
    void tap(zel::Vec2 p) { s.tap(p.x, p.y); }
    bool title() {
        s.advance(1.5);
        return s.sceneClass() == "Main_Screen";
    }
    bool introduction() {
        if (!title()) return false;
        tap(kTitlePlay);
        if (!s.runUntilShown("Video_View", 3)) return false;
        s.advance(0.5);
        return true;
    }
    bool adLoading() {
        if (!introduction()) return false;
        tap(kVideoSkip);
        if (!s.runUntilShown("loading_add", 3)) return false;
        s.advance(0.3);
        return true;
    }
    bool map() {
        if (!adLoading() || !s.runUntilShown("Level_Screen", 8)) return false;
        s.advance(1.1);
        return true;
    }
    // Story level `level` unlocked (with those before it), entered from the map, its video skipped.
    bool storyLevel(int level) {
        for (int k = 1; k <= level; ++k) zel::KeyValueStore::instance().setBoolForKey("Level_" + std::to_string(k) + "_open", true);
        if (!map()) return false;
        for (int k = 1; k < level; ++k) {
            tap(kMapNext);
            s.advance(1.0);
        }
        tap(kMapPicture);
        if (!s.runUntilShown("Video_View", 3)) return false;
        s.advance(0.5);
        tap(kVideoSkip);
        if (!s.runUntilShown(std::string(game::storyActivity(level)), 20)) return false;
        s.advance(2.0);
        return true;
    }
    bool exitPopup() {
        // The back key in the middle of the first aisle.
        if (!storyLevel(1)) return false;
        s.backKey();
        s.advance(1.0);
        return isExitPopupVisible;
    }
    bool minigames() {
        if (!title()) return false;
        tap(kTitleMinigames);
        s.advance(1.5);
        return s.sceneClass() == "Minigame_Selection";
    }
    // The k-th picture of the mini-game menu (0: fruit, 1: jigsaw, 2: spot the difference).
    bool minigame(int k, const std::string& cls) {
        if (!minigames()) return false;
        for (int i = 0; i < k; ++i) {
            tap(kMinigameNext);
            s.advance(0.7);
        }
        tap(kMinigamePicture);
        return s.runUntilShown(cls, 5);
    }
    bool fruitMidSwipe() {
        if (!minigame(0, "Zelvora_fruit_ninja")) return false;
        s.advance(7.0);  // past the demonstration, a few throws in the air
        s.press(150, 600);
        return true;
    }
    bool jigsaw() {
        if (!minigame(1, "Jigsaw_Selection")) return false;
        s.advance(1.0);
        tap(kJigsawFirstCategory);
        if (!s.runUntilShown("Jigsaw_SubLevel", 5)) return false;
        s.advance(1.0);
        auto* levels = dynamic_cast<Jigsaw_SubLevel*>(s.scene()->getChildren().front());
        if (!levels || levels->levelBoxes.empty()) return false;
        const zel::Vec2 first = levels->levelBoxes[0]->getPosition();
        tap(first);
        if (!s.runUntilShown("Jigsaw_Puzzle", 5)) return false;
        s.advance(3.0);
        return true;
    }
};

// Fruit slicing: the finger sweeps to and fro across the middle of the play area, one step a frame.
void swipeStep(game::Session& s, int frame) {
    const int k = frame % 60;
    const float x = 150.0f + 15.0f * static_cast<float>(k < 30 ? k : 60 - k);
    s.move(x, 600);
}

struct ScreenCase {
    std::string name;
    std::string screen;  // the class that must still be running when the frames are done
    std::function<bool(Walk&)> reach;
    std::function<void(game::Session&, int)> step;  // before each game frame; may be empty
    double target = 3.2;
};

std::vector<ScreenCase> screens() {
    std::vector<ScreenCase> out = {
        {"title", "Main_Screen", &Walk::title, {}},
        {"introduction video", "Video_View", &Walk::introduction, {}},
        {"ad loading", "loading_add", &Walk::adLoading, {}},
        {"level map", "Level_Screen", &Walk::map, {}, 4.0},
        {"exit popup over an activity", game::kStoryActivities[0].data(), &Walk::exitPopup, {}},
        {"mini-game menu", "Minigame_Selection", &Walk::minigames, {}},
        {"fruit slicing mid-swipe", "Zelvora_fruit_ninja", &Walk::fruitMidSwipe, swipeStep},
        {"jigsaw", "Jigsaw_Puzzle", &Walk::jigsaw, {}},
        {"spot the difference", "spot_the_difference", [](Walk& w) { return w.minigame(2, "spot_the_difference") && (w.s.advance(2.0), true); }, {}},
    };
    // Every story activity this build has, entered from the map through its video.
    for (int level = 1; level <= game::kStoryLevels; ++level) {
        const std::string cls(game::storyActivity(level));
        if (!game::isScreenRegistered(cls)) continue;
        out.push_back({"story " + std::to_string(level) + " " + cls, cls, [level](Walk& w) { return w.storyLevel(level); }, {}});
    }
    return out;
}

fs::path packDir() {
#ifdef ZELVORA_PACK_DIR
    return ZELVORA_PACK_DIR;
#else
    return {};
#endif
}

// The whole process: the game, its decoded images and copies, and the frame.
double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// One full translucent frame: every pixel partly transparent, premultiplied, put OVER an opaque
// frame of the same size.
class Yardstick {
public:
    Yardstick(int w, int h) : w_(w), h_(h), frame_(static_cast<std::size_t>(w) * h), over_(frame_.size()) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t a = 64 + static_cast<std::uint32_t>((x + y) % 128);
                const std::uint32_t r = (static_cast<std::uint32_t>(x) & 0xFF) * a / 255, g = (static_cast<std::uint32_t>(y) & 0xFF) * a / 255;
                over_[static_cast<std::size_t>(y) * w + x] = a << 24 | r << 16 | g << 8 | (a / 2);
                frame_[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | (static_cast<std::uint32_t>(x * 7 + y * 3) & 0xFFFFFFu);
            }
        dst_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, frame_.data(), w * 4);
        src_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, over_.data(), w * 4);
    }
    ~Yardstick() {
        pixman_image_unref(dst_);
        pixman_image_unref(src_);
    }
    void draw() {
        pixman_image_composite32(PIXMAN_OP_OVER, src_, nullptr, dst_, 0, 0, 0, 0, 0, 0, w_, h_);
        benchmark::DoNotOptimize(frame_.data());
    }

private:
    int w_, h_;
    std::vector<std::uint32_t> frame_, over_;
    pixman_image_t* dst_ = nullptr;
    pixman_image_t* src_ = nullptr;
};

struct Result {
    double ratio = 0, target = 0;
};
std::map<std::string, std::map<std::string, Result>> g_results;  // screen → size → result
std::vector<std::string> g_order;

void drawScreen(benchmark::State& state, const ScreenCase& c, int w, int h) {
    const fs::path pack = packDir();
    if (pack.empty() || !fs::is_directory(pack)) {
        state.SkipWithError("no asset pack: build the asset_pack target");
        return;
    }
    game::SessionOptions o = bench::sessionOptions();
    o.assetDirs = {pack};
    o.frameWidth = w;
    o.frameHeight = h;
    game::Session session(o);
    zel::SoftwareRenderer renderer;  // before launch: labels take their real sizes
    // ZELVORA_BENCH_GENERAL=1: the general paths only, to see what the faster ones save.
    if (const char* general = std::getenv("ZELVORA_BENCH_GENERAL"); general && *general == '1') renderer.setFastPaths(false);
    session.launch();
    Walk walk{session};
    if (!c.reach(walk)) {
        state.SkipWithError(("not reached: running " + session.sceneClass()).c_str());
        return;
    }
    Yardstick yardstick(w, h);
    renderer.drawCurrent();  // decode and cache before timing
    yardstick.draw();
    using Clock = std::chrono::steady_clock;
    std::vector<double> drawn, yard, ratio;
    int frame = 0;
    for (auto _ : state) {
        if (c.step) c.step(session, frame);
        session.frames(1);
        ++frame;
        const auto t0 = Clock::now();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
        const auto t1 = Clock::now();
        yardstick.draw();
        const auto t2 = Clock::now();
        drawn.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        yard.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        if (yard.back() > 0) ratio.push_back(drawn.back() / yard.back());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (session.sceneClass() != c.screen) {
        state.SkipWithError(("the screen was left: running " + session.sceneClass()).c_str());
        return;
    }
    const double d = median(drawn), y = median(yard), r = median(ratio);
    state.counters["frame_ms"] = d;
    state.counters["yardstick_ms"] = y;
    state.counters["ratio"] = r;
    state.counters["target"] = c.target;
    state.counters["rss_MB"] = residentMegabytes();
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    if (!g_results.count(c.name)) g_order.push_back(c.name);
    g_results[c.name][size] = {r, c.target};
    // To see what was measured: ZELVORA_BENCH_SHOTS=DIR
    if (const char* dir = std::getenv("ZELVORA_BENCH_SHOTS")) {
        std::string file = c.name + "-" + size + ".png";
        std::replace(file.begin(), file.end(), ' ', '_');
        renderer.savePng(fs::path(dir) / file);
    }
}

} // namespace

int main(int argc, char** argv) {
    static const std::vector<ScreenCase> cases = screens();
    const std::pair<int, int> sizes[] = {{768, 1024}, {1080, 1920}};
    for (const ScreenCase& c : cases)
        for (const auto& [w, h] : sizes) {
            const std::string name = "BM_Screen/" + c.name + "/" + std::to_string(w) + "x" + std::to_string(h);
            benchmark::RegisterBenchmark(name.c_str(), [&c, w = w, h = h](benchmark::State& st) { drawScreen(st, c, w, h); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(120);
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The table: drawn frame / yardstick of the same size; a star marks a ratio over its target.
    std::printf("\n| screen | 768 × 1024 | 1080 × 1920 | target |\n|---|---|---|---|\n");
    for (const std::string& name : g_order) {
        const auto& row = g_results[name];
        auto cell = [&](const char* size) {
            auto it = row.find(size);
            if (it == row.end()) return std::string("—");
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f×%s", it->second.ratio, it->second.ratio > it->second.target ? " *" : "");
            return std::string(buf);
        };
        const double target = row.begin()->second.target;
        std::printf("| %s | %s | %s | ≤ %.1f× |\n", name.c_str(), cell("768x1024").c_str(), cell("1080x1920").c_str(), target);
    }
    return 0;
}
