#pragma once

// The real GStreamer engine in tests: the UI-thread queue the test pumps, media the tests
// make, and the whole application on the engine (output to a fakesink that keeps real time)
// with scripted dialogs.

#include "engine/PipelineEngine.h"
#include "engine/gst/PlaybackPipeline.h"
#include "support/Doubles.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace quavero::test {

using Clock = std::chrono::steady_clock;

// Runs one step of the event loop after another until done() holds; false when the limit
// passed first. The limit only keeps a broken build from hanging; nothing here measures speed.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        step();
        if (done()) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Stands in for the UI thread's event queue: GStreamer's threads post, the test pumps.
class UiQueue {
public:
    PostToUiThread poster() {
        return [this](std::function<void()> task) {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        };
    }
    void runPending() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return PumpUntil([this] { runPending(); }, done, limit);
    }
    void pumpFor(std::chrono::milliseconds time) {
        pumpUntil([] { return false; }, time);
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

inline bool Encode(const std::string& pipeline) {
    GError* err = nullptr;
    GstElement* p = gst_parse_launch(pipeline.c_str(), &err);
    if (!p) {
        ADD_FAILURE() << (err ? err->message : "") << " in " << pipeline;
        g_clear_error(&err);
        return false;
    }
    gst_element_set_state(p, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(p);
    GstMessage* msg = gst_bus_timed_pop_filtered(
            bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg) gst_message_unref(msg);
    gst_object_unref(bus);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
    EXPECT_TRUE(ok) << pipeline;
    return ok;
}

// A 440 Hz sine, stereo 44.1 kHz, into an encoder description and a file.
inline bool EncodeTone(double seconds, const std::string& encoder, const std::string& path) {
    const int buffers = std::max(1, static_cast<int>(seconds * 100 + 0.5));
    return Encode("audiotestsrc wave=sine freq=440 volume=0.5 samplesperbuffer=441 num-buffers=" +
                  std::to_string(buffers) +
                  " ! audio/x-raw,rate=44100,channels=2 ! "
                  "audioconvert ! " +
                  encoder + " ! filesink location=\"" + path + "\"");
}

inline constexpr const char* kWavEncoder = "wavenc";
inline constexpr const char* kMp3Encoder = "lamemp3enc target=bitrate bitrate=128 cbr=true";
inline constexpr const char* kWmaEncoder = "avenc_wmav2 bitrate=128000 ! asfmux";

// One second of A4 on a piano: format 0, 96 ticks a quarter note at 120 beats a minute.
inline std::string MidiNote() {
    const std::string track = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) +
                              std::string("\x00\xC0\x00", 3) + std::string("\x00\x90\x45\x64", 4) +
                              std::string("\x81\x40\x80\x45\x40", 5) +
                              std::string("\x00\xFF\x2F\x00", 4);
    std::string file = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
    file += "MTrk";
    const auto n = track.size();
    file += {char(0), char(0), char(n >> 8), char(n & 0xFF)};
    return file + track;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What reached the output, 16-bit stereo frames at 44.1 kHz, against EncodeTone's tone.
struct Heard {
    double seconds = 0;
    double leftDb = -200;  // RMS relative to the tone as encoded
    double rightDb = -200;
    double frequency = 0;  // from the left channel's zero crossings
};

inline constexpr double kToneRms = 0.5 / M_SQRT2 * 32767.0;

// A raw capture's length, and its level and pitch after the first skipSeconds and before the
// last tenth of a second (or before untilSeconds, where that is earlier); a capture too short
// for that has no level and no pitch.
inline Heard Analyse(const std::string& raw, double skipSeconds, double untilSeconds = -1) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const auto* s = reinterpret_cast<const std::int16_t*>(bytes.data());
    const std::size_t frames = bytes.size() / 4;
    Heard h;
    h.seconds = static_cast<double>(frames) / 44100.0;
    const std::size_t first = std::min(frames, static_cast<std::size_t>(skipSeconds * 44100));
    std::size_t last = frames > first + 4410 ? frames - 4410 : first;
    if (untilSeconds >= 0) last = std::min(last, static_cast<std::size_t>(untilSeconds * 44100));
    if (last <= first) return h;
    double l = 0, r = 0;
    std::size_t crossings = 0;
    for (std::size_t i = first; i < last; ++i) {
        l += double(s[2 * i]) * s[2 * i];
        r += double(s[2 * i + 1]) * s[2 * i + 1];
        if (i > first && (s[2 * i] >= 0) != (s[2 * i - 2] >= 0)) ++crossings;
    }
    const double n = double(last - first);
    auto db = [n](double sum) {
        return sum > 0 ? 20 * std::log10(std::sqrt(sum / n) / kToneRms) : -200.0;
    };
    h.leftDb = db(l);
    h.rightDb = db(r);
    h.frequency = crossings / 2.0 / (n / 44100.0);
    return h;
}

// The application with the real engine. The scripted dialogs run the event queue and the
// window's timers while they wait, as the real modal loop does.
class RealEngineApp {
public:
    // sink: the engine's output; a test that measures the sound captures it instead.
    explicit RealEngineApp(const std::string& sink = "fakesink sync=true") :
        engine(queue.poster(), sink, gst::PlaybackPipeline::Maker()),
        app(Application::Services{engine, dialogs, printer, shell, screen, nullptr, folder.path(),
                                  [] {}}) {
        dialogs.whileWaiting = [this] { pumpOnce(); };
        app.main().setOuterSize(529 * 15 + 30, 198 * 15 + 400);
    }

    // Copies the pictures into the AppFolder and runs start-up.
    void start() {
        CopyPictures(QUAVERO_ASSET_DIR, folder.path());
        app.load();
        pumpOnce();
    }

    FrmMain& main() { return app.main(); }

    void open(const std::string& path) {
        dialogs.willChoose(path);
        main().mnuFileOpen.click();
        pumpOnce();
    }

    // The engine's posted events, then a tick of every running timer.
    void pumpOnce() {
        queue.runPending();
        FrmMain& f = main();
        for (Timer* t : {&f.tmrPlaylistBtn, &f.tmrOnOffCurrent, &f.tmrCurrent}) t->tick();
        queue.runPending();
    }

    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return PumpUntil([this] { pumpOnce(); }, done, limit);
    }

    UiQueue queue;
    TempDir folder;
    PipelineEngine engine;
    ScriptedDialogs dialogs;
    FakePrinter printer;
    FakeShell shell;
    FakeScreen screen;
    Application app;
};

}  // namespace quavero::test
