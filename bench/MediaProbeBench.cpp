// Counting the frames of a VBR MP3 that carries no length, as the engine does when such a file
// is opened: 100 MB and 1 GB files of repeated frames (128, 320 and 64 kbit/s, padded), read
// from the page cache (the first run of each size warms it).

#include "media/MpegFrames.h"
#include "support/Doubles.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>

namespace quavero::bench {
namespace {

std::string FrameOf(int bitrateIndex, int padding, std::size_t length) {
    std::string f(length, '\0');
    f[0] = char(0xFF);
    f[1] = char(0xFB);
    f[2] = char(bitrateIndex << 4 | padding << 1);
    return f;
}

// One file per size for the whole run, removed at its end.
const std::string& VbrFile(std::int64_t megabytes) {
    static test::TempDir dir;
    static std::map<std::int64_t, std::string> files;
    auto [it, fresh] = files.try_emplace(megabytes, dir.file(std::to_string(megabytes) + ".mp3"));
    if (fresh) {
        const std::string unit = FrameOf(9, 1, 418) + FrameOf(14, 0, 1044) + FrameOf(5, 1, 209);
        std::string block;
        while (block.size() < (4u << 20)) block += unit;
        std::ofstream out(it->second, std::ios::binary);
        for (std::int64_t written = 0; written < megabytes * 1000000;
             written += std::int64_t(block.size()))
            out << block;
    }
    return it->second;
}

void BM_CountMpegFrames(benchmark::State& state) {
    const std::string& path = VbrFile(state.range(0));
    CountMpegAudioFrames(path);  // into the page cache
    for (auto _ : state) {
        const auto length = CountMpegAudioFrames(path);
        if (!length) state.SkipWithError("no frames counted");
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1000000);
}
BENCHMARK(BM_CountMpegFrames)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quavero::bench
