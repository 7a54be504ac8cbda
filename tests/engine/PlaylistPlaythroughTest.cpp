// A playlist of real files on the real GStreamer engine plays through by itself: each end of
// a track opens the next entry, and after the last the first, at any speed.

#include "support/EngineSupport.h"

#include "engine/gst/GstMediaEngine.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path AssetDir() {
#ifdef QUAVERO_ASSET_DIR
    return QUAVERO_ASSET_DIR;
#else
    return fs::path(__FILE__).parent_path() / ".." / ".." / "assets";
#endif
}

class PlaylistPlaythroughTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        gst_init(nullptr, nullptr);
        CopyPictures(AssetDir(), folder.path());
        // Three short tones of different pitch: 0.6 s each.
        const int freqs[] = {330, 440, 550};
        for (int i = 0; i < 3; ++i) {
            tracks.push_back(folder.file("track" + std::to_string(i) + " , x.wav"));
            Encode("audiotestsrc wave=sine volume=0.3 samplesperbuffer=441 num-buffers=60 freq=" +
                   std::to_string(freqs[i]) +
                   " ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! wavenc ! filesink "
                   "location=\"" +
                   tracks.back() + "\"");
        }
        std::string list;
        for (const auto& t : tracks) list += t + "\r\n";
        folder.write("playlist.dat", list);
        engine = std::make_unique<GstMediaEngine>(queue.poster(), "fakesink sync=true");
        app = std::make_unique<Application>(Application::Services{
                *engine, dialogs, printer, shell, screen, nullptr, folder.path(), [] {}});
        app->load();
    }
    void TearDown() override {
        app.reset();
        engine.reset();
    }

    // Delivers events and timer ticks as the event loop would, and notes each newly opened
    // track, until `count` tracks have been opened (or a limit that only stops a broken build
    // from hanging).
    std::vector<std::string> playUntil(std::size_t count) {
        std::vector<std::string> opened{app->state().MediaFilePath};
        const auto end = std::chrono::steady_clock::now() + 60s;
        FrmMain& f = app->main();
        while (opened.size() < count && std::chrono::steady_clock::now() < end) {
            queue.runPending();
            f.tmrOnOffCurrent.tick();
            f.tmrCurrent.tick();
            f.tmrPlaylistBtn.tick();
            if (app->state().MediaFilePath != opened.back()) {
                opened.push_back(app->state().MediaFilePath);
                EXPECT_EQ(engine->playState(), MediaEngine::kPlaying);
            }
            if (!dialogs.errorReports().empty()) break;
            std::this_thread::sleep_for(5ms);
        }
        return opened;
    }

    TempDir folder;
    UiQueue queue;
    ScriptedDialogs dialogs;
    FakePrinter printer;
    FakeShell shell;
    FakeScreen screen;
    std::unique_ptr<GstMediaEngine> engine;
    std::unique_ptr<Application> app;
    std::vector<std::string> tracks;
};

TEST_P(PlaylistPlaythroughTest, PlaysInOrderAndWrapsToTheFirst) {
    FrmMain& f = app->main();
    ASSERT_EQ(f.lstPlaylist.count(), 3);
    engine->setRate(GetParam());
    f.lstPlaylist.userSelect(0);
    f.lstPlaylist.dblClick();
    ASSERT_EQ(app->state().MediaFilePath, tracks[0]);
    ASSERT_EQ(engine->playState(), MediaEngine::kPlaying);
    EXPECT_EQ(engine->rate(), GetParam());

    const auto opened = playUntil(5);
    EXPECT_EQ(opened,
              (std::vector<std::string>{tracks[0], tracks[1], tracks[2], tracks[0], tracks[1]}));
    EXPECT_TRUE(dialogs.errorReports().empty())
            << (dialogs.errorReports().empty() ? "" : dialogs.errorReports()[0]);
    EXPECT_EQ(f.lstPlaylist.listIndex(), 1);
    EXPECT_EQ(f.lblOpenFile.caption(), "Currently Open File: " + tracks[1]);
    EXPECT_EQ(f.lblDuration.caption(), "Duration: 0:01");
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlaylistPlaythroughTest, ::testing::Values(1.0, 0.5, 2.0),
                         [](const auto& info) {
                             return info.param == 1.0 ? std::string("Normal")
                                    : info.param < 1  ? std::string("Half")
                                                      : std::string("Double");
                         });

TEST_F(PlaylistPlaythroughTest, RepeatPlaysTheTrackOnceMoreBeforeGoingOn) {
    FrmMain& f = app->main();
    f.lstPlaylist.userSelect(0);
    f.lstPlaylist.dblClick();
    f.mnuPlayRepeat.click();
    ASSERT_TRUE(f.mnuPlayRepeat.checked());
    const auto start = std::chrono::steady_clock::now();
    const auto opened = playUntil(2);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(opened, (std::vector<std::string>{tracks[0], tracks[1]}));
    EXPECT_FALSE(f.mnuPlayRepeat.checked());
    // Two runs of a 0.6 s track went by before the next one began.
    EXPECT_GE(took, 1100ms);
    EXPECT_TRUE(dialogs.errorReports().empty());
}

// With auto-start off the engine posts its reports of the load after the open has finished;
// once they have arrived, the track is ready, Repeat can be ticked, and the track then plays
// twice before the playlist goes on.
TEST_F(PlaylistPlaythroughTest, AnOpenFromTheDialogLeavesRepeatEnabled) {
    FrmMain& f = app->main();
    ASSERT_FALSE(engine->autoStart());
    dialogs.willChoose(tracks[2]);
    f.mnuFileOpen.click();
    queue.pumpFor(300ms);
    EXPECT_EQ(engine->playState(), MediaEngine::kStopped);
    EXPECT_TRUE(f.imgPlay.enabled());
    EXPECT_TRUE(f.mnuPlayPlay.enabled());
    EXPECT_TRUE(f.mnuPlayRepeat.enabled());
    f.mnuPlayRepeat.click();
    EXPECT_TRUE(f.mnuPlayRepeat.checked());

    f.imgPlay.click();
    const auto start = std::chrono::steady_clock::now();
    const auto opened = playUntil(2);
    EXPECT_EQ(opened, (std::vector<std::string>{tracks[2], tracks[0]}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1100ms);
    EXPECT_TRUE(dialogs.errorReports().empty());
}

}  // namespace
}  // namespace quavero::test
