// Whether reading a track's details (its tags and picture, kept in the cache folder) delays
// its start: the real engine and the details reader of the playback module, as the program
// loads both, through the sound server in $PULSE_SERVER. Each round opens, with auto-start
// on, the file with a large embedded picture with the reader asked right after the load (as
// the media controls ask), the same file without the reader, and a file of the same sound
// without the picture with the reader; the rounds take turns.
//
// details_bench --picture A.mp3 --plain B.mp3 --cache DIR [--rounds N]
// Prints one JSON object of samples in milliseconds: the open to PlayState 2, and to the
// position moving (the sound server consuming the track's audio).

#include "BenchLoop.h"

#include "engine/PipelineEngine.h"
#include "engine/PipelineModule.h"
#include "engine/TrackDetailsModule.h"
#include "ui/QtServices.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quavero::bench {
namespace {

// A track's start and the reader's answer may take longer than the loop's usual wait.
constexpr double kWaitMs = 10000;

struct Samples {
    std::vector<double> play, flow;
};

int Run(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string picture, plain, cache;
    int rounds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--picture") picture = argv[i + 1];
        else if (name == "--plain") plain = argv[i + 1];
        else if (name == "--cache") cache = argv[i + 1];
        else if (name == "--rounds") rounds = std::stoi(argv[i + 1]);
    }
    if (picture.empty() || plain.empty() || cache.empty()) {
        std::fprintf(stderr, "usage: details_bench --picture A --plain B --cache DIR\n");
        return 64;
    }
    const std::string module = QUAVERO_PLAYBACK_MODULE;
    PipelineEngine engine(QtPostToUiThread(), {}, ModulePipelines(module));
    const auto reader = ModuleTrackDetails(module, QtPostToUiThread(), cache);
    engine.setAutoStart(true);
    bool playing = false;
    const Connection states =
            engine.onPlayStateChange.connect([&playing](std::int32_t, std::int32_t now) {
                if (now == MediaEngine::kPlaying) playing = true;
            });
    struct Case {
        const char* name;
        std::string file;
        bool read;
    };
    const Case cases[] = {{"picture_read", picture, true},
                          {"picture_unread", picture, false},
                          {"plain_read", plain, true}};
    std::map<std::string, Samples> samples;
    // The first round warms GStreamer, the module and the page cache, and is not counted.
    for (int round = 0; round <= rounds; ++round) {
        for (const Case& c : cases) {
            playing = false;
            int answers = 0;
            const auto t0 = Clock::now();
            engine.setFileName(c.file);
            if (c.read) reader->read(c.file, [&answers](TrackDetails) { ++answers; });
            if (!RunUntil([&] { return playing; }, kWaitMs))
                throw std::runtime_error("never played");
            const double play = MsSince(t0);
            if (!RunUntil([&] { return engine.currentPosition() > 0; }, kWaitMs))
                throw std::runtime_error("no audio flowed");
            const double flow = MsSince(t0);
            if (round > 0) {
                samples[c.name].play.push_back(play);
                samples[c.name].flow.push_back(flow);
            }
            // The reader's answer before the next open, so no round measures another's read.
            if (c.read && !RunUntil([&] { return answers > 0; }, kWaitMs))
                throw std::runtime_error("no details");
            engine.setFileName("");
        }
    }
    std::string out = "{";
    for (const auto& [name, s] : samples)
        out += (out.size() > 1 ? "," : "") + ("\"" + name + "_play\":" + Json(s.play)) + ",\"" +
               name + "_flow\":" + Json(s.flow);
    std::printf("%s}\n", out.c_str());
    return 0;
}

}  // namespace
}  // namespace quavero::bench

int main(int argc, char** argv) {
    try {
        return quavero::bench::Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "details_bench: %s\n", e.what());
        return 1;
    }
}
