// Frame cost of gift wrapping (input, timers, actions, particles; nothing is drawn): a frame on the
// wrapped gift at rest, a frame whose touch ends on a thumbnail (the part chosen, its burst and
// praise), and a frame whose touch opens a tool (the ribbon tool reloads its five thumbnails).
#include "activities/gift/GiftView.h"
#include "app/globals.h"
#include "bench_support.h"
#include "app/screen.h"
#include "harness/session.h"
#include "engine/director.h"

#include <benchmark/benchmark.h>

namespace {

zel::Vec2 toolPoint(int t) { return {125.0f + 129.0f * static_cast<float>(t), 950}; }
// Thumbnail j of any strip but the paper's, which sits 20 higher.
zel::Vec2 thumbPoint(int j) { return {647.0f - 126.0f * static_cast<float>(j), 55}; }

// The gift table with every tool unlocked and every part on the gift.
GiftView* openWrappedGift(game::Session& session) {
    session.advance(1.5);  // the title screen has switched input back on
    isWhichLevel = 8;
    game::replaceWithScreen("GiftView", zel::Transition::none());
    session.frames(1);
    auto* gift = dynamic_cast<GiftView*>(session.scene()->getChildren().front());
    if (!gift) return nullptr;
    for (int t = 0; t < GiftView::kTools; ++t) {
        const zel::Vec2 icon = toolPoint(t), thumb = thumbPoint(t);
        session.tap(icon.x, icon.y);
        session.tap(thumb.x, t == GiftView::kPatternTool ? thumb.y + 20 : thumb.y);
    }
    session.advance(2.0);
    for (int t = 0; t < GiftView::kTools; ++t)
        if (!gift->item_sprites[t]->isVisible()) return nullptr;
    return gift;
}

void BM_GiftFrameAtRest(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    if (!openWrappedGift(session)) {
        state.SkipWithError("the gift was not wrapped");
        return;
    }
    for (auto _ : state) session.frames(1);
}
BENCHMARK(BM_GiftFrameAtRest)->Repetitions(5)->ReportAggregatesOnly(true);

// Only the frames that deliver the release are timed: the press frames between them are set-up.
void BM_GiftFrameChoosingABow(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    GiftView* gift = openWrappedGift(session);
    if (!gift) {
        state.SkipWithError("the gift was not wrapped");
        return;
    }
    int j = 0;
    for (auto _ : state) {
        const zel::Vec2 p = thumbPoint(j);
        state.PauseTiming();
        session.press(p.x, p.y);
        state.ResumeTiming();
        session.release(p.x, p.y);
        j = (j + 1) % GiftView::kThumbs;
    }
    if (gift->current_tool != GiftView::kBowTool) state.SkipWithError("the bow strip was left");
}
BENCHMARK(BM_GiftFrameChoosingABow)->Repetitions(5)->ReportAggregatesOnly(true);

// The press opens the tool; the ribbon and the sticker take turns, so every other one reloads.
void BM_GiftFrameOpeningATool(benchmark::State& state) {
    game::Session session(bench::sessionOptions());
    session.launch();
    GiftView* gift = openWrappedGift(session);
    if (!gift) {
        state.SkipWithError("the gift was not wrapped");
        return;
    }
    int turn = 0;
    for (auto _ : state) {
        const zel::Vec2 p = toolPoint(turn % 2 == 0 ? GiftView::kRibbonTool : GiftView::kStickerTool);
        session.press(p.x, p.y);
        state.PauseTiming();
        session.release(p.x, p.y);
        state.ResumeTiming();
        ++turn;
    }
    if (gift->current_tool != GiftView::kRibbonTool && gift->current_tool != GiftView::kStickerTool)
        state.SkipWithError("the tools did not open");
}
BENCHMARK(BM_GiftFrameOpeningATool)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
