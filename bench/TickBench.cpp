// The main window's timer ticks, each run as its QTimer runs it, with the count of paint
// events that followed: a tick that changes nothing must cost little and repaint nothing.

#include "BenchApp.h"

#include <benchmark/benchmark.h>

namespace quavero::bench {
namespace {

// A track that plays, with three playlist entries and the middle one selected.
struct PlayingApp : BenchApp {
    PlayingApp() : BenchApp("/a.mp3\r\n/b.mp3\r\n/c.mp3\r\n") {
        fx.open("/b.mp3");
        main().mnuPlayPlay.click();
        fx.engine.setPosition(42.2);
        for (int i = 0; i < 3; ++i) {
            main().tmrOnOffCurrent.tick();
            main().tmrCurrent.tick();
            main().tmrPlaylistBtn.tick();
        }
        Settle();
    }
};

void RunTick(benchmark::State& state, Timer& timer, PlayingApp& app, bool moving) {
    PaintCounter paints;
    double position = 42.2;
    for (auto _ : state) {
        if (moving) app.fx.engine.setPosition(position += 1.0);
        timer.tick();
        if (moving) Settle();
    }
    Settle();
    state.counters["repaints"] = paints.count;
    state.counters["repaints_per_tick"] =
            benchmark::Counter(paints.count, benchmark::Counter::kAvgIterations);
}

void BM_PositionTick_Unchanged(benchmark::State& state) {
    PlayingApp app;
    RunTick(state, app.main().tmrCurrent, app, false);
    if (app.main().lblCurrent.caption() != "Current Position: 0:42")
        state.SkipWithError(("position label reads " + app.main().lblCurrent.caption()).c_str());
}
BENCHMARK(BM_PositionTick_Unchanged)->Unit(benchmark::kMicrosecond);

void BM_PlaylistButtonTick_Unchanged(benchmark::State& state) {
    PlayingApp app;
    RunTick(state, app.main().tmrPlaylistBtn, app, false);
    if (!app.main().cmdBack.enabled() || !app.main().cmdNext.enabled())
        state.SkipWithError("Back and Next should be enabled");
}
BENCHMARK(BM_PlaylistButtonTick_Unchanged)->Unit(benchmark::kMicrosecond);

void BM_PositionSwitchTick_Unchanged(benchmark::State& state) {
    PlayingApp app;
    RunTick(state, app.main().tmrOnOffCurrent, app, false);
}
BENCHMARK(BM_PositionSwitchTick_Unchanged)->Unit(benchmark::kMicrosecond);

// For scale: a tick whose second has changed, with the label's repaint it causes.
void BM_PositionTick_NewSecond(benchmark::State& state) {
    PlayingApp app;
    RunTick(state, app.main().tmrCurrent, app, true);
}
BENCHMARK(BM_PositionTick_NewSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quavero::bench
