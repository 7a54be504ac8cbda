// The playlist at scale: playlist.dat of 100,000 entries loaded into the main window's bound
// list view, and saved again, through the program's own commands.

#include "BenchApp.h"

#include "playlist/PlaylistCommands.h"

#include <benchmark/benchmark.h>

namespace quavero::bench {
namespace {

// Reading the file, one reset of the list, and the view's layout and paint that follow.
void BM_LoadPlaylist(benchmark::State& state) {
    const std::string bytes = PlaylistOf(static_cast<int>(state.range(0)));
    BenchApp app(bytes);
    for (auto _ : state) {
        state.PauseTiming();
        app.main().lstPlaylist.clear();
        Settle();
        state.ResumeTiming();
        LoadPlaylist(app.ctx());
        Settle();
    }
    if (app.main().lstPlaylist.count() != state.range(0)) state.SkipWithError("entries lost");
}
BENCHMARK(BM_LoadPlaylist)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One save: the bytes, written beside, flushed to the disk and renamed over the old file;
// then the last entry selected in the view.
void BM_SavePlaylist(benchmark::State& state) {
    const std::string bytes = PlaylistOf(static_cast<int>(state.range(0)));
    BenchApp app(bytes);
    for (auto _ : state) {
        SavePlaylist(app.ctx());
        Settle();
    }
    if (app.fx.folder.read("playlist.dat") != bytes) state.SkipWithError("file changed");
}
BENCHMARK(BM_SavePlaylist)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Start-up's share of a long playlist: the main window built, bound and shown with it.
void BM_StartWithPlaylist(benchmark::State& state) {
    const std::string bytes =
            state.range(0) > 0 ? PlaylistOf(static_cast<int>(state.range(0))) : std::string();
    for (auto _ : state) {
        BenchApp app(bytes);
        benchmark::DoNotOptimize(app.main().lstPlaylist.count());
    }
}
BENCHMARK(BM_StartWithPlaylist)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quavero::bench
