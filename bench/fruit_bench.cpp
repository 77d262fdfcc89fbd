// Frame cost of fruit slicing (timers, actions, dispatch, the slice test; nothing is drawn): one
// frame with 20 objects in the air and a swipe in progress, and ten simulated minutes of a player
// who slices every sweet and fruit and never a bomb, with the nodes alive, the process's memory
// and the frame cost at the end.
#include "app/screen.h"
#include "bench_support.h"
#include "harness/session.h"
#include "engine/director.h"
#include "minigames/fruit/Zelvora_fruit_ninja.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

Zelvora_fruit_ninja* game_(game::Session& s) {
    return dynamic_cast<Zelvora_fruit_ninja*>(s.scene()->getChildren().front());
}

// A fresh game, past its demonstration: input on, objects every 0.7 s.
Zelvora_fruit_ninja* startGame(game::Session& s) {
    game::replaceWithScreen("Zelvora_fruit_ninja", zel::Transition::none());
    s.frames(1);
    s.advance(4.25);
    return game_(s);
}

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_FruitFrameTwentyInTheAirSwiping(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    session.advance(1.0);
    // Along the top of the play area, which objects thrown half a second ago have not reached,
    // so every measured frame has all twenty in the air and the swipe testing them.
    constexpr float kSwipeY = 880;
    constexpr int kBatch = 30;
    int frame = 0;
    float x = 150;
    for (auto _ : state) {
        if (frame % kBatch == 0) {
            state.PauseTiming();
            if (frame > 0) session.release(x, kSwipeY);
            Zelvora_fruit_ninja* g = startGame(session);
            for (int i = 0; i < 20; ++i) g->Create_fruit();
            session.press(x, kSwipeY);
            state.ResumeTiming();
        }
        x = x >= 600 ? 150 : x + 15;
        session.move(x, kSwipeY);
        ++frame;
    }
}
BENCHMARK(BM_FruitFrameTwentyInTheAirSwiping)->Repetitions(5)->ReportAggregatesOnly(true);

bool onABomb(const Zelvora_fruit_ninja* g, zel::Vec2 p) {
    for (const zel::Sprite* o : g->fruits)
        if (o && o->getTag() > Zelvora_fruit_ninja::kJuicy && o->getBoundingBox().containsPoint(p)) return true;
    return false;
}

// Somewhere to put the finger on `target` that no bomb covers, inside the play area.
std::optional<zel::Vec2> safePoint(const Zelvora_fruit_ninja* g, const zel::Sprite* target) {
    const zel::Rect box = target->getBoundingBox();
    for (float fy : {0.5f, 0.3f, 0.7f})
        for (float fx : {0.5f, 0.3f, 0.7f}) {
            const zel::Vec2 p{box.getMinX() + box.size.width * fx, box.getMinY() + box.size.height * fy};
            if (p.x < 5 || p.x > 763 || p.y < 5 || p.y > 880) continue;
            if (!onABomb(g, p)) return p;
        }
    return std::nullopt;
}

std::optional<zel::Vec2> nextAim(const Zelvora_fruit_ninja* g) {
    for (const zel::Sprite* o : g->fruits)
        if (o && o->getTag() <= Zelvora_fruit_ninja::kJuicy && o->getNumberOfRunningActions() > 0)
            if (auto p = safePoint(g, o)) return p;
    return std::nullopt;
}

struct FrameCost {
    double swipeMedian = 0, idleMedian = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ten seconds of frames with a swipe in progress along the top of the play area (around any
// bomb that rises that high), then ten seconds with no finger down, each frame timed alone.
FrameCost measureFrames(game::Session& session, const Zelvora_fruit_ninja* g, int& id) {
    using Clock = std::chrono::steady_clock;
    auto* director = zel::Director::getInstance();
    std::vector<double> swipe, idle;
    zel::Vec2 finger{150, 880};
    director->handleTouchBegin(++id, finger.x, 1024 - finger.y);
    session.frames(1);
    for (int f = 0; f < 600; ++f) {
        const zel::Vec2 next{finger.x >= 600 ? 150 : finger.x + 15, finger.y};
        if (!onABomb(g, next)) {
            finger = next;
            director->handleTouchMove(id, finger.x, 1024 - finger.y);
        }
        const auto t0 = Clock::now();
        session.frames(1);
        swipe.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    director->handleTouchEnd(id, finger.x, 1024 - finger.y);
    session.frames(1);
    for (int f = 0; f < 600; ++f) {
        const auto t0 = Clock::now();
        session.frames(1);
        idle.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return {median(swipe), median(idle)};
}

// Simulated minutes of play by a child who never misses a sweet or fruit in reach and never
// touches a bomb: the finger jumps each frame onto the next one it can reach; it lifts every
// second. Then the frame cost is measured as at the start.
void BM_FruitMinutesOfSlicing(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        game::Session session(bench::sessionOptions());
        session.launch();
        session.advance(1.0);
        const double rssBefore = residentMegabytes();
        Zelvora_fruit_ninja* g = startGame(session);
        int id = 5000000;
        const FrameCost atStart = measureFrames(session, g, id);
        state.ResumeTiming();

        auto* director = zel::Director::getInstance();
        int cutMoves = 0;
        const zel::Sprite* lastHalf = g->pieceOne;
        bool down = false;
        zel::Vec2 finger;
        const int total = static_cast<int>(state.range(0)) * 3600;
        for (int f = 0; f < total; ++f) {
            if (f % 60 == 0 && down) {
                director->handleTouchEnd(id, finger.x, 1024 - finger.y);
                down = false;
            }
            std::optional<zel::Vec2> aim = nextAim(g);
            if (aim && !down) {
                director->handleTouchBegin(++id, aim->x, 1024 - aim->y);
                down = true;
                session.frames(1);
                aim = nextAim(g);
            }
            if (aim) {
                finger = *aim;
                director->handleTouchMove(id, finger.x, 1024 - finger.y);
            }
            session.frames(1);
            if (g->pieceOne != lastHalf) {
                lastHalf = g->pieceOne;
                ++cutMoves;
            }
        }
        if (down) director->handleTouchEnd(id, finger.x, 1024 - finger.y);
        session.frames(1);

        state.PauseTiming();
        const FrameCost atEnd = measureFrames(session, g, id);
        state.counters["game_over"] = g->isGameOver ? 1 : 0;
        state.counters["moves_that_cut"] = cutMoves;
        state.counters["layer_children"] = static_cast<double>(g->getChildrenCount());
        state.counters["nodes_alive"] = static_cast<double>(session.allNodes().size());
        state.counters["start_swipe_frame_us"] = atStart.swipeMedian;
        state.counters["start_idle_frame_us"] = atStart.idleMedian;
        state.counters["end_swipe_frame_us"] = atEnd.swipeMedian;
        state.counters["end_idle_frame_us"] = atEnd.idleMedian;
        state.counters["rss_growth_MB"] = residentMegabytes() - rssBefore;
        state.ResumeTiming();
    }
}
// Ten minutes, and half an hour to show how the cost goes on growing.
BENCHMARK(BM_FruitMinutesOfSlicing)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
