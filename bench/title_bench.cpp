// Frame cost of the title screen (timers, actions, dispatch; nothing is drawn), and ten simulated
// minutes of it.
#include "harness/session.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TitleScreenFrame(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    session.advance(3);  // past the entrances: the steady state of the screen
    for (auto _ : state) session.frames(1);
}
BENCHMARK(BM_TitleScreenFrame)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TitleScreenTenMinutes(benchmark::State& state) {
    for (auto _ : state) {
        game::Session session(bench::sessionOptions());
        session.launch();
        session.frames(36000);
    }
}
BENCHMARK(BM_TitleScreenTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
