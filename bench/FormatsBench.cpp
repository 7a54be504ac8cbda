// The program's file formats and time texts, on data of the sizes the user meets.

#include "BenchApp.h"

#include "formats/LyricsFile.h"
#include "formats/OptionsFile.h"
#include "formats/PlaylistFile.h"
#include "formats/TimeText.h"

#include <benchmark/benchmark.h>

namespace quavero::bench {
namespace {

// The playlist text is built once before the loop, so only the parsing is timed. An argument of
// 100000 gives about 6.7 MB: 62 fixed bytes an entry plus the digits of its index.
void BM_ParsePlaylist(benchmark::State& state) {
    const std::string bytes = PlaylistOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ParsePlaylist(bytes));
    // Iterations times the input size lets the runner report bytes per second beside the time.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ParsePlaylist)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlaylistBytes(benchmark::State& state) {
    // Parsed ahead of the loop, so turning the entries back into bytes is the only work measured.
    const auto entries = ParsePlaylist(PlaylistOf(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(PlaylistBytes(entries));
}
BENCHMARK(BM_PlaylistBytes)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadOptionsFile(benchmark::State& state) {
    test::TempDir dir;
    dir.write("options.dat", OptionsFileBytes({true, false, true}));
    const std::string path = dir.file("options.dat");
    // The count of 3 matches the three options written above; the file is opened by path again in
    // each iteration.
    for (auto _ : state) benchmark::DoNotOptimize(ReadIntegerItems(path, 3));
}
BENCHMARK(BM_ReadOptionsFile)->Unit(benchmark::kMicrosecond);

void BM_ReadLyricsFile(benchmark::State& state) {
    test::TempDir dir;
    std::string text;
    // 80 lines of 43 bytes make a 3,440-byte file.
    for (int i = 0; i < 80; ++i) text += "A line of the song's words, sung once more\n";
    dir.write("song.txt", text);
    const std::string path = dir.file("song.txt");
    for (auto _ : state) benchmark::DoNotOptimize(ReadLyricsFile(path));
}
BENCHMARK(BM_ReadLyricsFile)->Unit(benchmark::kMicrosecond);

void BM_PositionText(benchmark::State& state) {
    std::int64_t s = 0;
    // The argument steps through 0 to 35999 and wraps, so successive calls format different
    // values.
    for (auto _ : state) benchmark::DoNotOptimize(PositionText(s++ % 36000));
}
BENCHMARK(BM_PositionText);

}  // namespace
}  // namespace quavero::bench
