// Frame cost of the supermarket (input, timers, actions; nothing is drawn): one frame while an
// item is dragged across the shop, and one frame in the middle of an aisle change, with the
// girl walking, the shop scrolling and the bubble closed.
#include "activities/supermarket/Sorting_SuperMarket.h"
#include "bench_support.h"
#include "app/screen.h"
#include "harness/session.h"
#include "engine/director.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A fresh supermarket with the first wanted item's wait over.
Sorting_SuperMarket* openMarket(game::Session& session) {
    session.advance(0.5);
    game::replaceWithScreen("Sorting_SuperMarket", zel::Transition::none());
    session.frames(1);
    auto* market = dynamic_cast<Sorting_SuperMarket*>(session.scene()->getChildren().front());
    session.advance(8.0);
    return market;
}

zel::Vec2 centreOf(const zel::Node* n) {
    zel::Rect r = game::Session::screenBox(n);
    return {r.getMidX(), r.getMidY()};
}

void deliverWanted(game::Session& session, Sorting_SuperMarket* market) {
    const zel::Vec2 from = centreOf(market->items[market->targetIndex]);
    session.drag(from.x, from.y, 390, 200, 0.1);
    session.advance(0.3);  // the next wanted item comes 0.2 s after a delivery
}

// Each measured frame delivers one move of the finger, so it runs the drag's callback too.
void BM_SupermarketFrameDuringDrag(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    Sorting_SuperMarket* market = openMarket(session);
    const zel::Vec2 from = centreOf(market->items[market->targetIndex]);
    session.press(from.x, from.y);
    int frame = 0;
    for (auto _ : state) {
        // Wander over the shelves and back, never into the basket.
        const float a = static_cast<float>(frame++) * 0.05f;
        session.move(384 + 300 * std::sin(a), 700 + 200 * std::cos(a));
    }
    if (!market->isDragging) state.SkipWithError("the drag was lost");
}
BENCHMARK(BM_SupermarketFrameDuringDrag)->Repetitions(5)->ReportAggregatesOnly(true);

// Frames between 2 s and 9 s after the sixth delivery of the sweets aisle; each batch of those
// starts from a fresh screen.
void BM_SupermarketFrameDuringAisleChange(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    constexpr int kFramesPerChange = 7 * 60;
    int frame = kFramesPerChange;
    Sorting_SuperMarket* market = nullptr;
    for (auto _ : state) {
        if (frame == kFramesPerChange) {
            state.PauseTiming();
            market = openMarket(session);
            for (int k = 0; k < 6; ++k) deliverWanted(session, market);
            session.advance(2.0);
            if (market->category != Sorting_SuperMarket::kClothes) state.SkipWithError("the aisle did not change");
            frame = 0;
            state.ResumeTiming();
        }
        session.frames(1);
        ++frame;
    }
}
BENCHMARK(BM_SupermarketFrameDuringAisleChange)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
