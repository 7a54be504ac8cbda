// A playlist of real files on the real GStreamer engine plays through by itself: each end of
// a track opens the next entry, and after the last the first, at any speed.

#include "support/EngineSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quavero::test {
namespace {

using namespace std::chrono_literals;

class PlaylistPlaythroughTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        // Three short tones of different pitch: 0.6 s each.
        const int freqs[] = {330, 440, 550};
        for (int i = 0; i < 3; ++i) {
            tracks.push_back(fx.folder.file("track" + std::to_string(i) + " , x.wav"));
            Encode("audiotestsrc wave=sine volume=0.3 samplesperbuffer=441 num-buffers=60 freq=" +
                   std::to_string(freqs[i]) +
                   " ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! wavenc ! filesink "
                   "location=\"" +
                   tracks.back() + "\"");
        }
        std::string list;
        for (const auto& t : tracks) list += t + "\r\n";
        fx.folder.write("playlist.dat", list);
        fx.start();
    }

    // Delivers events and timer ticks as the event loop would, and notes each newly opened
    // track, until `count` tracks have been opened (or a limit that only stops a broken build
    // from hanging).
    std::vector<std::string> playUntil(std::size_t count) {
        std::vector<std::string> opened{fx.app.state().MediaFilePath};
        fx.pumpUntil(
                [&] {
                    if (fx.app.state().MediaFilePath != opened.back()) {
                        opened.push_back(fx.app.state().MediaFilePath);
                        EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
                    }
                    return opened.size() >= count || !fx.dialogs.errorReports().empty();
                },
                60s);
        return opened;
    }

    RealEngineApp fx;
    std::vector<std::string> tracks;
};

TEST_P(PlaylistPlaythroughTest, PlaysInOrderAndWrapsToTheFirst) {
    FrmMain& f = fx.main();
    ASSERT_EQ(f.lstPlaylist.count(), 3);
    fx.engine.setRate(GetParam());
    f.lstPlaylist.userSelect(0);
    f.lstPlaylist.dblClick();
    ASSERT_EQ(fx.app.state().MediaFilePath, tracks[0]);
    ASSERT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    EXPECT_EQ(fx.engine.rate(), GetParam());

    const auto opened = playUntil(5);
    EXPECT_EQ(opened,
              (std::vector<std::string>{tracks[0], tracks[1], tracks[2], tracks[0], tracks[1]}));
    EXPECT_TRUE(fx.dialogs.errorReports().empty())
            << (fx.dialogs.errorReports().empty() ? "" : fx.dialogs.errorReports()[0]);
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
    FrmMain& f = fx.main();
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
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

// With auto-start off the engine posts its reports of the load after the open has finished;
// once they have arrived, the track is ready, Repeat can be ticked, and the track then plays
// twice before the playlist goes on.
TEST_F(PlaylistPlaythroughTest, AnOpenFromTheDialogLeavesRepeatEnabled) {
    FrmMain& f = fx.main();
    ASSERT_FALSE(fx.engine.autoStart());
    fx.dialogs.willChoose(tracks[2]);
    f.mnuFileOpen.click();
    fx.queue.pumpFor(300ms);
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kStopped);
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
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

}  // namespace
}  // namespace quavero::test
