// Frame cost of the jigsaw board while the child drags a thumbnail over the hard puzzle: the touch
// dispatch, the held thumbnail following the finger, the panel's and the tray's timers and
// actions. Nothing is drawn.
#include "app/globals.h"
#include "bench_support.h"
#include "app/screen.h"
#include "harness/session.h"
#include "engine/director.h"
#include "minigames/jigsaw/Jigsaw_Puzzle.h"

#include <benchmark/benchmark.h>

namespace {

void BM_JigsawHardFrameDuringDrag(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    session.advance(1.0);
    WichMinigame = 2;
    JigsawDifficulty = 3;
    JigsawLevel = 1;
    game::replaceWithScreen("Jigsaw_Puzzle", zel::Transition::none());
    session.frames(1);
    zel::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    session.advance(3.0);  // the four thumbnails have entered and wiggled
    auto* puzzle = dynamic_cast<Jigsaw_Puzzle*>(session.scene()->getChildren().front());
    if (!puzzle) {
        state.SkipWithError("no jigsaw board");
        return;
    }
    session.press(677, 179);  // the thumbnail at the right end of the tray
    if (!puzzle->isDragging) {
        state.SkipWithError("the thumbnail was not picked up");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        // Wander over the board without ever letting go.
        const float x = 150.0f + static_cast<float>(frame % 400);
        const float y = 300.0f + static_cast<float>((frame * 7) % 400);
        session.move(x, y);
        ++frame;
    }
    if (!puzzle->isDragging) state.SkipWithError("the drag ended during the run");
}
BENCHMARK(BM_JigsawHardFrameDuringDrag)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
