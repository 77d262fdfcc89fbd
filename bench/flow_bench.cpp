// Frame cost of the flow screens (timers, actions, dispatch; nothing is drawn): the level map in
// the middle of a flip, the ad loading screen with its filling bar, and the whole typical road
// from the title screen to the level map.
#include "app/screen.h"
#include "bench_support.h"
#include "harness/session.h"
#include "engine/director.h"

#include <benchmark/benchmark.h>

namespace {

void openScreen(game::Session& session, const char* cls) {
    session.advance(1.0);
    game::replaceWithScreen(cls, zel::Transition::none());
    session.frames(1);
}

// One frame with both pictures sliding, the arrow turning and the light spinning. Each batch
// starts a fresh flip, so every measured frame falls inside one.
void BM_LevelMapFrameDuringFlip(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    openScreen(session, "Level_Screen");
    session.advance(1.5);
    int frame = 0;
    bool right = true;
    for (auto _ : state) {
        if (frame % 50 == 0) {
            state.PauseTiming();
            session.advance(0.9);  // past the 0.8 s of input off after the last flip
            session.tap(right ? 721.0f : 48.0f, 512);
            right = !right;
            state.ResumeTiming();
        }
        session.frames(1);
        ++frame;
    }
}
BENCHMARK(BM_LevelMapFrameDuringFlip)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AdLoadingFrame(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    openScreen(session, "loading_add");
    int frame = 0;
    for (auto _ : state) {
        // Stay inside the screen's five seconds: a fresh one every four.
        if (++frame % 240 == 0) {
            state.PauseTiming();
            game::replaceWithScreen("loading_add", zel::Transition::none());
            session.frames(1);
            state.ResumeTiming();
        }
        session.frames(1);
    }
}
BENCHMARK(BM_AdLoadingFrame)->Repetitions(5)->ReportAggregatesOnly(true);

// Launch, play at 1.5 s, the introduction, the ad loading screen, the level map shown.
void BM_TypicalRoad(benchmark::State& state) {
    for (auto _ : state) {
        game::Session session(bench::sessionOptions());
        session.launch();
        session.advance(1.5);
        session.tap(663, 512);
        if (!session.runUntilShown("Level_Screen", 30)) state.SkipWithError("the level map never came");
    }
}
BENCHMARK(BM_TypicalRoad)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
