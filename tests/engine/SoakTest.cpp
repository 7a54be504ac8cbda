// Long use with the real engine: a playlist played through by end-of-track advance, and many
// open/close cycles. Nothing may be reported, resident memory may grow by less than 5 MB
// from the first tenth of the run to its end, and open descriptors and threads stay as many.
// The test command runs a short form; QUAVERO_SOAK_FULL=1 runs the full length.

#include "support/EngineSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Full() {
    const char* v = std::getenv("QUAVERO_SOAK_FULL");
    return v && std::string(v) == "1";
}

struct Usage {
    double residentMb = 0;
    int descriptors = 0;
    int threads = 0;
};

Usage Measure() {
    Usage u;
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    u.residentMb = double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++u.descriptors;
    }
    // The steady count: streaming threads come and go around a track change, so the
    // fewest seen over a tenth of a second.
    u.threads = INT_MAX;
    for (int sample = 0; sample < 5; ++sample) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Threads:", 0) == 0)
                u.threads = std::min(u.threads, std::stoi(line.substr(8)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return u;
}

// filesOpen: how many more files the player may hold open at one moment than at another
// (those it reads ahead to join without a gap).
void ExpectSteady(const char* what, const Usage& early, const Usage& end, int filesOpen = 0) {
    std::cout << "[ soak ] " << what << ": resident " << early.residentMb << " MB at 10 % -> "
              << end.residentMb << " MB at the end (" << end.residentMb - early.residentMb
              << " MB); descriptors " << early.descriptors << " -> " << end.descriptors
              << "; threads " << early.threads << " -> " << end.threads << "\n";
    EXPECT_LT(end.residentMb - early.residentMb, 5.0);
    EXPECT_LE(std::abs(end.descriptors - early.descriptors), filesOpen);
    // Idle threads of GStreamer's pools may retire during the run; none may be added.
    EXPECT_LE(end.threads, early.threads);
}

class Soak : public ::testing::Test {
protected:
    // Counted once the last close has finished: its streaming threads take a moment to end.
    Usage Settled() {
        fx.pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        return Measure();
    }

    void SetUp() override {
        gst_init(nullptr, nullptr);
        fx.start();
    }
    RealEngineApp fx;
    TempDir media;
};

TEST_F(Soak, PlaylistPlaysThroughByEndOfTrack) {
    const int count = Full() ? 300 : 30;
    ASSERT_TRUE(EncodeTone(0.2, kWavEncoder, media.file("tone.wav")));
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(media.file("track" + std::to_string(i) + ".wav"));
        fs::copy_file(media.file("tone.wav"), entries.back());
    }
    FrmMain& f = fx.main();
    f.lstPlaylist.setItems(entries);
    f.lstPlaylist.setListIndex(0);
    f.lstPlaylist.dblClick();

    // Every entry in order, then the first again: the advance wraps. Each open is noted as it
    // names its file: the end of a track can come while the open before waits in a box.
    std::vector<std::string> played{fx.app.state().MediaFilePath};
    const Connection opens = f.lblOpenFile.changes.connect([&](Prop p, int) {
        const std::string prefix = "Currently Open File: ";
        const std::string& caption = f.lblOpenFile.caption();
        if (p == Prop::Caption && caption.rfind(prefix, 0) == 0)
            played.push_back(caption.substr(prefix.size()));
    });
    Usage early;
    bool measured = false;
    const bool done = fx.pumpUntil(
            [&] {
                if (!measured && played.size() >= std::size_t(count / 10)) {
                    early = Measure();
                    measured = true;
                }
                return played.size() > std::size_t(count) || !fx.dialogs.errorReports().empty();
            },
            std::chrono::seconds(count * 2 + 30));
    const Usage end = Measure();
    ASSERT_TRUE(fx.dialogs.errorReports().empty()) << fx.dialogs.errorReports()[0];
    ASSERT_TRUE(done) << "played " << played.size() << " of " << count;
    std::vector<std::string> expected = entries;
    expected.push_back(entries.front());
    // The list plays on: on a loaded machine one pump can take two joins of 0.2 s files.
    if (played.size() > expected.size()) played.resize(expected.size());
    EXPECT_EQ(played, expected);
    // Playing, the files named next follow the one heard, decoded ahead.
    ExpectSteady(("playlist of " + std::to_string(count) + " files of 0.2 s").c_str(), early, end,
                 2);
}

TEST_F(Soak, OpenCloseCycles) {
    // The short form first lets the decoders' thread pools and caches grow to their working
    // size, which the full run's first tenth does by itself.
    const int warmUp = Full() ? 0 : 90;
    const int cycles = Full() ? 5000 : 600;
    ASSERT_TRUE(EncodeTone(0.5, kWavEncoder, media.file("a.wav")));
    ASSERT_TRUE(EncodeTone(0.5, kMp3Encoder, media.file("b.mp3")));
    media.write("c.mid", MidiNote());
    // MIDI's synthesiser keeps growing its own caches for hundreds of loads, more than a
    // short run can tell from a leak; the full run plays all three formats.
    std::vector<std::string> files{media.file("a.wav"), media.file("b.mp3")};
    if (Full()) files.push_back(media.file("c.mid"));
    FrmMain& f = fx.main();
    Usage early;
    for (int i = -warmUp; i < cycles; ++i) {
        if (i == cycles / 10) early = Settled();
        fx.open(files[static_cast<std::size_t>(i + warmUp) % files.size()]);
        if (i % 7 == 0) {  // some play a little before they close
            f.imgPlay.click();
            fx.pumpOnce();
        }
        f.mnuFileClose.click();  // "Are You Sure?" is answered Yes
        fx.pumpOnce();
        ASSERT_TRUE(fx.dialogs.errorReports().empty())
                << "cycle " << i << ": " << fx.dialogs.errorReports()[0];
        ASSERT_EQ(fx.engine.playState(), MediaEngine::kClosed);
        fx.dialogs.boxes.clear();
    }
    ExpectSteady((std::to_string(cycles) + " open/close cycles").c_str(), early, Settled());
}

}  // namespace
}  // namespace quavero::test
