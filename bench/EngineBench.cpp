// The real GStreamer engine through the sound server in $PULSE_SERVER: how long an open takes
// until the track plays and its audio flows, how long the playlist takes from the end of one
// track to the next one playing, and the position tick against a real pipeline.
//
// engine_bench --long A.mp3 --long B.mp3 --short DIR [--opens N] [--changes N] [--ticks N]
//   --long   5 MB MP3 files, opened in turn (two, so that no open finds its own file)
//   --short  a folder of short MP3 files for the playlist's track changes
// Prints one JSON object of samples in milliseconds (ticks in microseconds).

#include "BenchApp.h"
#include "BenchLoop.h"

#include "context/EngineFollowers.h"
#include "engine/PipelineEngine.h"
#include "engine/gst/PlaybackPipeline.h"
#include "playlist/PlaylistCommands.h"
#include "ui/QtServices.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quavero::bench {
namespace {

struct Options {
    std::vector<std::string> longFiles;
    std::string shortDir;
    int opens = 8;
    int changes = 8;
    int ticks = 20000;
};

// FileName written with auto-start on: to PlayState 2, and to the position moving, which
// happens once the sound server consumes the track's audio.
void MeasureOpens(const Options& o, std::vector<double>& play, std::vector<double>& flow) {
    PipelineEngine engine(QtPostToUiThread(), {}, gst::PlaybackPipeline::Maker());
    engine.setAutoStart(true);
    bool playing = false;
    const Connection states =
            engine.onPlayStateChange.connect([&playing](std::int32_t, std::int32_t now) {
                if (now == MediaEngine::kPlaying) playing = true;
            });
    for (int i = 0; i < o.opens; ++i) {
        playing = false;
        const auto t0 = Clock::now();
        engine.setFileName(o.longFiles[static_cast<std::size_t>(i) % o.longFiles.size()]);
        if (!RunUntil([&] { return playing; })) throw std::runtime_error("never played");
        play.push_back(MsSince(t0));
        if (!RunUntil([&] { return engine.currentPosition() > 0; }))
            throw std::runtime_error("no audio flowed");
        flow.push_back(MsSince(t0));
        RunUntil([] { return false; }, 300);  // a moment of playing, as a user hears it
    }
    engine.setFileName("");
}

std::vector<std::string> ShortFiles(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".mp3") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The whole program on the real engine steps through a playlist of short tracks:
// EndOfStream to the next track's PlayState 2, and to its audio flowing.
void MeasureChanges(const Options& o, std::vector<double>& change, std::vector<double>& flow,
                    std::vector<double>& tickPausedUs, std::vector<double>& tickPlayingUs,
                    int& tickRepaints, std::vector<std::string>& errors) {
    test::TempDir folder;
    test::CopyPictures(QUAVERO_ASSET_DIR, folder.path());
    std::string playlist;
    for (const auto& f : ShortFiles(o.shortDir)) playlist += f + "\r\n";
    folder.write("playlist.dat", playlist);
    folder.write("options.dat", " 1 \r\n 0 \r\n 0 \r\n");  // auto-start on

    PipelineEngine engine(QtPostToUiThread(), {}, gst::PlaybackPipeline::Maker());
    test::ScriptedDialogs dialogs;
    test::FakePrinter printer;
    test::FakeShell shell;
    test::FakeScreen screen;
    QtHost host(nullptr);
    Application app({engine, dialogs, printer, shell, screen, &host, folder.path(), [] {}});
    app.main().attach();
    app.load();
    app.main().show();
    Settle();

    Clock::time_point ended{};
    bool waitingForPlay = false;
    bool played = false;
    // The end is timed before the program follows it, the playing state after.
    Connection ends = engine.onEndOfStream.connect(
            [&](std::int32_t) {
                ended = Clock::now();
                waitingForPlay = true;
            },
            kBeforeEveryFollower);
    Connection states = engine.onPlayStateChange.connect(
            [&](std::int32_t, std::int32_t now) {
                if (now == MediaEngine::kPlaying && waitingForPlay) {
                    change.push_back(std::chrono::duration<double, std::milli>(Clock::now() - ended)
                                             .count());
                    waitingForPlay = false;
                    played = true;
                }
            },
            kAfterEveryFollower);

    FrmMain& f = app.main();
    f.lstPlaylist.setListIndex(0);
    PlaySelectedEntry(app.context());
    for (int i = 0; i < o.changes; ++i) {
        played = false;
        if (!RunUntil([&] { return played; }, 15000)) throw std::runtime_error("no change");
        if (!RunUntil([&] { return engine.currentPosition() > 0; }))
            throw std::runtime_error("no audio flowed after a change");
        flow.push_back(std::chrono::duration<double, std::milli>(Clock::now() - ended).count());
    }

    // The position tick on a real pipeline: paused (nothing changes), then playing.
    dialogs.willChoose(o.longFiles[0]);
    f.mnuFileOpen.click();
    RunUntil([&] { return engine.playState() == MediaEngine::kPlaying; });
    RunUntil([] { return false; }, 500);
    f.mnuPlayPause.click();
    RunUntil([&] { return engine.playState() == MediaEngine::kPaused; });
    for (int i = 0; i < 5; ++i) f.tmrOnOffCurrent.tick();
    f.tmrCurrent.tick();
    Settle();
    PaintCounter paints;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        for (int i = 0; i < o.ticks; ++i) f.tmrCurrent.tick();
        tickPausedUs.push_back(MsSince(t0) * 1000.0 / o.ticks);
        Settle();
    }
    tickRepaints = paints.count;
    f.mnuPlayPlay.click();
    RunUntil([&] { return engine.playState() == MediaEngine::kPlaying; });
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        for (int i = 0; i < o.ticks / 10; ++i) f.tmrCurrent.tick();
        tickPlayingUs.push_back(MsSince(t0) * 1000.0 / (o.ticks / 10));
        Settle();
    }
    errors = dialogs.errorReports();
    ends.disconnect();
    states.disconnect();
}

}  // namespace
}  // namespace quavero::bench

int main(int argc, char** argv) {
    using namespace quavero::bench;
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--long") o.longFiles.push_back(argv[i + 1]);
        else if (a == "--short") o.shortDir = argv[i + 1];
        else if (a == "--opens") o.opens = std::atoi(argv[i + 1]);
        else if (a == "--changes") o.changes = std::atoi(argv[i + 1]);
        else if (a == "--ticks") o.ticks = std::atoi(argv[i + 1]);
    }
    if (o.longFiles.empty() || o.shortDir.empty()) {
        std::fprintf(stderr,
                     "usage: engine_bench --long A.mp3 [--long B.mp3] --short DIR "
                     "[--opens N] [--changes N] [--ticks N]\n");
        return 64;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    std::vector<double> openPlay, openFlow, change, changeFlow, tickPaused, tickPlaying;
    std::vector<std::string> errors;
    int repaints = -1;
    try {
        MeasureOpens(o, openPlay, openFlow);
        MeasureChanges(o, change, changeFlow, tickPaused, tickPlaying, repaints, errors);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        return 1;
    }
    for (const auto& e : errors)
        std::fprintf(stderr, "engine_bench: error report: %s\n", e.c_str());
    std::printf(
            "{\"open_play_ms\": %s, \"open_flow_ms\": %s, \"change_play_ms\": %s, "
            "\"change_flow_ms\": %s, \"tick_paused_us\": %s, \"tick_playing_us\": %s, "
            "\"tick_paused_repaints\": %d, \"error_reports\": %zu}\n",
            Json(openPlay).c_str(), Json(openFlow).c_str(), Json(change).c_str(),
            Json(changeFlow).c_str(), Json(tickPaused).c_str(), Json(tickPlaying).c_str(), repaints,
            errors.size());
    return errors.empty() ? 0 : 1;
}
