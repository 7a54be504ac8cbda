// The playlist at scale: playlist.dat of 100,000 entries loaded into the main window's bound
// list view, and saved again, through the program's own commands.

#include "BenchApp.h"

#include "playlist/PlaylistCommands.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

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
// then the last entry selected in the view. A list this long is written by the saving
// thread: timed until it is written.
void BM_SavePlaylist(benchmark::State& state) {
    const std::string bytes = PlaylistOf(static_cast<int>(state.range(0)));
    BenchApp app(bytes);
    for (auto _ : state) {
        SavePlaylist(app.ctx());
        Settle();
        app.fx.finishSaves();
    }
    if (app.fx.folder.read("playlist.dat") != bytes) state.SkipWithError("file changed");
}
BENCHMARK(BM_SavePlaylist)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One Add Item on a list of 900,000 entries (a playlist.dat of 66 MB): what the window waits
// for, from the click to the view showing the new row. A save handed to the background is
// finished outside the timing, so each add starts from a written file.
void BM_AddItemToLongList(benchmark::State& state) {
    BenchApp app(PlaylistOf(static_cast<int>(state.range(0))));
    int added = 0;
    for (auto _ : state) {
        app.fx.dialogs.willChoose("/home/user/Music/New/" + std::to_string(added++) + ".mp3");
        app.main().mnuPlaylistAdd.click();
        Settle();
        state.PauseTiming();
        app.fx.finishSaves();
        state.ResumeTiming();
    }
    if (app.main().lstPlaylist.count() != state.range(0) + added)
        state.SkipWithError("entries lost");
    if (!app.fx.dialogs.errorReports().empty()) state.SkipWithError("a save failed");
}
BENCHMARK(BM_AddItemToLongList)
        ->Arg(900000)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

// One hand-over of 10,000 paths (a second start's, or the command line's) to an empty list:
// the first opened, the others added; until the window is free again and the file written.
void BM_HandOverManyPaths(benchmark::State& state) {
    std::vector<std::string> paths;
    for (int i = 0; i < state.range(0); ++i)
        paths.push_back("/home/user/Music/Some Artist/Some Album/" + std::to_string(i) +
                        " - A Track Title.mp3");
    BenchApp app;
    for (auto _ : state) {
        state.PauseTiming();
        app.main().lstPlaylist.clear();
        std::remove(app.fx.folder.file("playlist.dat").c_str());
        Settle();
        state.ResumeTiming();
        app.fx.app().outside().openFiles(paths);
        Settle();
        app.fx.finishSaves();
    }
    if (app.main().lstPlaylist.count() != state.range(0) - 1) state.SkipWithError("entries lost");
}
BENCHMARK(BM_HandOverManyPaths)
        ->Arg(10000)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

// An M3U file of a million entries handed over (the command line's, a second start's or a
// drop): read, parsed, every entry checked and added to an empty list, its first opened;
// until the window is free again with the rows shown. The save it hands to the saving thread
// is finished outside the timing (BM_SavePlaylist times saves).
void BM_HandOverMillionEntryList(benchmark::State& state) {
    std::string m3u = "#EXTM3U\n";
    for (int i = 0; i < state.range(0); ++i)
        m3u += "#EXTINF:215,Some Artist - A Track Title\n/home/user/Music/Some Artist/Some "
               "Album/" +
               std::to_string(i) + " - A Track Title.mp3\n";
    BenchApp app;
    app.fx.folder.write("mix.m3u", m3u);
    const std::string list = app.fx.folder.file("mix.m3u");
    for (auto _ : state) {
        state.PauseTiming();
        app.main().lstPlaylist.clear();
        std::remove(app.fx.folder.file("playlist.dat").c_str());
        Settle();
        state.ResumeTiming();
        app.fx.app().outside().openFiles({list});
        Settle();
        state.PauseTiming();
        app.fx.finishSaves();
        state.ResumeTiming();
    }
    if (app.main().lstPlaylist.count() != state.range(0)) state.SkipWithError("entries lost");
    if (!app.fx.dialogs.errorReports().empty()) state.SkipWithError("an error was reported");
}
BENCHMARK(BM_HandOverMillionEntryList)
        ->Arg(1000000)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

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
