/*
 * Drives the main window through its menu items, image buttons and playlist, then checks the
 * captions, pictures, enabled flags, engine state and error reports that follow. A case first
 * scripts the doubles (what the dialog will choose, the duration, a load failure), then acts
 * through clicks or fx.open, then compares. Reports that the engine posts about its own stops and
 * failures need fx.runEvents() to reach the window, so cases about those call it before they look.
 * The button pictures and the menu items are separate state that can disagree, which is why some
 * cases check them one by one. The duration formatter is tested at the end without the window.
 */
#include "support/Doubles.h"

#include "formats/TimeText.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

// The picture each button shows and whether it and its menu item are enabled.
struct Look {
    bool play, pause, stop;
};

// GoogleTest builds a new object of this class for each test, so no open file, check mark or
// scripted answer carries over from one case to the next.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override { fx.start(); }
    FrmMain& f() { return fx.main(); }
    // Builds the full path of a button picture, so pic("Play_down") asks the fixture for
    // standardPlay_down.gif. The result also serves as a real file path when a test deletes a
    // picture.
    std::string pic(const std::string& name) { return fx.picture("standard" + name + ".gif"); }
    // Checks the three buttons and their menu items against one Look. It fits only states in which
    // pictures and menus agree; after a stop reported by the engine they do not.
    void expectLook(Look look, bool menusToo = true) {
        struct Row {
            ImageBox& img;
            MenuItem& item;
            const char* name;
            bool on;
        };
        for (Row r : {Row{f().imgPlay, f().mnuPlayPlay, "Play", look.play},
                      Row{f().imgPause, f().mnuPlayPause, "Pause", look.pause},
                      Row{f().imgStop, f().mnuPlayStop, "Stop", look.stop}}) {
            EXPECT_EQ(r.img.enabled(), r.on) << r.name;
            // The expected picture follows from the flag: Pause off means
            // standardPause_disabled.gif, Pause on means standardPause.gif.
            EXPECT_EQ(r.img.picture(), pic(std::string(r.name) + (r.on ? "" : "_disabled")));
            if (menusToo) {
                EXPECT_EQ(r.item.enabled(), r.on) << r.name;
            }
        }
    }
    AppFixture fx;
};

// These are the three states in which buttons and menus normally rest. Paused has no constant and
// is written out where it is needed, as {true, false, true}.
constexpr Look kNoFile{false, false, false};
constexpr Look kReady{true, false, false};
constexpr Look kPlaying{false, true, true};

TEST_F(TransportTest, OpenShowsPathDurationAndTheReadyLook) {
    // Set before the open because the label is filled during it: 725 seconds is 12 * 60 + 5, shown
    // as 12:05.
    fx.engine.durationSeconds = 725;
    fx.open("/music/song one.mp3");
    EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: /music/song one.mp3");
    EXPECT_EQ(f().lblDuration.caption(), "Duration: 12:05");
    EXPECT_EQ(fx.state().MediaFilePath, "/music/song one.mp3");
    EXPECT_EQ(fx.engine.fileName(), "/music/song one.mp3");
    EXPECT_EQ(fx.dialogs.dialogsShown.back(), "open:Select Media File");
    expectLook(kReady);
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kStopped);
    for (MenuItem* m : {&f().mnuFileClose, &f().mnuFilePrint, &f().mnuPlayRepeat, &f().mnuToolsArt,
                        &f().mnuToolsComments, &f().mnuFileLyrics})
        EXPECT_TRUE(m->enabled()) << m->name();
    // A successful open clears the name held by the dialog control, whereas a failed one leaves it
    // to be offered again.
    EXPECT_TRUE(f().CommonDialog1.fileName.empty());
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(TransportTest, OpenWithAutoStartPlaysAtOnce) {
    fx.engine.setAutoStart(true);
    fx.open("/music/a.wav");
    expectLook(kPlaying);
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
}

// What an open leaves once the engine's posted reports of its stop and load have arrived:
// the look its steps give, and Repeat enabled with the check mark the user left on it.
enum class OpenBy { Dialog, Playlist, Given };  // Given: a file handed over from outside
struct OpenCase {
    const char* name;
    bool autoStart;
    OpenBy by;
    // Whether the first file is playing when the second open begins, so that the open has a
    // running track to stop.
    bool playingBefore;
};
// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// TransportTest already derives from ::testing::Test, so only the parameter interface is mixed in
// here to supply GetParam().
class OpenEndStateTest : public TransportTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenEndStateTest, TheLookAndRepeatAreThoseOfTheOpensSteps) {
    const OpenCase& c = GetParam();
    f().lstPlaylist.setItems({"/music/b.wav"});
    fx.open("/music/a.wav");
    if (c.playingBefore) {
        f().mnuPlayPlay.click();
        // Delivers the reports of the first playback now, so that those handled after the second
        // open belong to that open.
        fx.runEvents();
    }
    // Ticks Repeat on the first file; the second open has to preserve this check mark.
    f().mnuPlayRepeat.click();
    fx.engine.setAutoStart(c.autoStart);
    if (c.by == OpenBy::Playlist) {
        // The row has to be selected first, since the double click carries no index of its own.
        f().lstPlaylist.setListIndex(0);
        f().lstPlaylist.dblClick();
    } else if (c.by == OpenBy::Given) {
        fx.ctx().links.OpenGivenMediaFile("/music/b.wav");
    } else {
        fx.dialogs.willChoose("/music/b.wav");
        f().mnuFileOpen.click();
    }
    // The looks are compared only after the late reports are in, because a stop report handled
    // last could otherwise put the stopped pictures over a track that is playing.
    fx.runEvents();
    EXPECT_EQ(fx.engine.fileName(), "/music/b.wav");
    // A playlist open plays whatever the auto-start setting; the other two ways play only with it
    // on. So PlaylistAfterStopped expects kPlaying with autoStart false, while GivenAfterPlaying
    // ends at kReady although the earlier track was playing.
    const bool plays = c.autoStart || c.by == OpenBy::Playlist;
    expectLook(plays ? kPlaying : kReady);
    EXPECT_EQ(fx.engine.playState(), plays ? MediaEngine::kPlaying : MediaEngine::kStopped);
    EXPECT_TRUE(f().mnuPlayRepeat.enabled());
    EXPECT_TRUE(f().mnuPlayRepeat.checked());
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

INSTANTIATE_TEST_SUITE_P(
        Cases, OpenEndStateTest,
        ::testing::Values(OpenCase{"DialogAfterStopped", false, OpenBy::Dialog, false},
                          OpenCase{"DialogAfterPlaying", false, OpenBy::Dialog, true},
                          OpenCase{"DialogAutoStart", true, OpenBy::Dialog, true},
                          OpenCase{"PlaylistAfterStopped", false, OpenBy::Playlist, false},
                          OpenCase{"PlaylistAfterPlaying", false, OpenBy::Playlist, true},
                          OpenCase{"PlaylistAutoStart", true, OpenBy::Playlist, false},
                          OpenCase{"GivenAfterStopped", false, OpenBy::Given, false},
                          OpenCase{"GivenAfterPlaying", false, OpenBy::Given, true}),
        [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportTest, OpenStopsThePlayingTrackBeforeTheDialog) {
    fx.open("/music/a.wav");
    f().mnuPlayPlay.click();
    std::int32_t stateInDialog = -1;
    // The state during the dialog cannot be seen from outside the blocking open call, so this hook
    // samples it while the dialog waits. It writes to a local by reference and therefore must run
    // before the test returns.
    fx.dialogs.whileWaiting = [&] { stateInDialog = fx.engine.playState(); };
    fx.open("/music/b.wav");
    EXPECT_EQ(stateInDialog, MediaEngine::kStopped);
}

TEST_F(TransportTest, CancelledOpenUnloadsAndKeepsThePath) {
    fx.open("/music/a.wav");
    f().mnuPlayPlay.click();
    fx.open("");  // cancel
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kClosed);
    EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: None");
    EXPECT_EQ(f().lblDuration.caption(), "Duration:");
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position:");
    expectLook(kNoFile);
    EXPECT_FALSE(f().mnuFileClose.enabled());
    // Cancelling empties the engine and the labels but not the stored path, unlike File > Close,
    // which clears it.
    EXPECT_EQ(fx.state().MediaFilePath, "/music/a.wav");
}

TEST_F(TransportTest, EngineFailureIsReportedWithTheEnginesWords) {
    fx.open("/music/a.wav");
    // Set after the first open so that only the second one fails, leaving an earlier path to
    // compare with.
    fx.engine.failLoad = true;
    fx.open("/music/broken.mp3");
    auto reports = fx.dialogs.errorReports();
    // An ASSERT, because the next check indexes the first report and must not run on an empty
    // list.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "Error Source: GStreamer\r\nError Number: 3\r\nError Description: "
              "\r\nCould not open resource for reading: /music/broken.mp3");
    // The caption already names the broken file while the stored path is still the old one: the
    // label is set before the load fails, and the path is not updated after a failure.
    EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: /music/broken.mp3");
    EXPECT_EQ(fx.state().MediaFilePath, "/music/a.wav");
    expectLook(kNoFile);
    EXPECT_FALSE(f().mnuFileClose.enabled());
}

// The failed open leaves its name in the media dialog, which offers it next time; Cancel
// there must neither open it nor add it.
TEST_F(TransportTest, CancelAfterAFailedOpenOpensAndAddsNothing) {
    fx.engine.failLoad = true;
    fx.open("/music/broken.mp3");
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    fx.engine.failLoad = false;
    // Drops the calls of the failed open so that the exact list below holds just those of the
    // cancelled one.
    fx.engine.calls.clear();

    fx.open("");  // File > Open, cancelled
    EXPECT_EQ(fx.dialogs.offeredNames.back(), "/music/broken.mp3");
    // Cancel unloads by assigning an empty file name after the stop; the offered broken name must
    // not appear in this list.
    EXPECT_EQ(fx.engine.calls,
              (std::vector<std::string>{"Stop", "CurrentPosition=-1.000000", "FileName="}));
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: None");
    expectLook(kNoFile);
    EXPECT_FALSE(f().mnuFileClose.enabled());

    fx.dialogs.willChoose("");  // Playlist > Add Item, cancelled
    f().mnuPlaylistAdd.click();
    EXPECT_EQ(fx.dialogs.offeredNames.back(), "/music/broken.mp3");
    EXPECT_EQ(f().lstPlaylist.count(), 0);
    // Besides leaving the list empty, a cancelled add must not write the playlist file.
    EXPECT_FALSE(fx.folder.exists("playlist.dat"));
}

TEST_F(TransportTest, AnEmptyPlaylistLineIsReportedNotPlayed) {
    f().lstPlaylist.setItems({""});
    f().lstPlaylist.setListIndex(0);
    f().lstPlaylist.dblClick();
    auto reports = fx.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Error Number: 2\r\n"), std::string::npos);
    expectLook(kNoFile);
    EXPECT_FALSE(f().mnuFileClose.enabled());
    // The flag that marks an open as coming from the playlist has to be down again even when that
    // open fails.
    EXPECT_FALSE(f().OpenFromPlaylist);
}

TEST_F(TransportTest, NineHourRecordingOpensAndShowsItsLength) {
    // The tie rounds to the even 32768, one more than a signed 16-bit integer can hold. That is
    // 546 * 60 + 8, and minutes are not carried into hours.
    fx.engine.durationSeconds = 32767.5;
    fx.open("/music/long.wav");
    EXPECT_EQ(f().lblDuration.caption(), "Duration: 546:08");
    EXPECT_TRUE(f().mnuFileClose.enabled());
    expectLook(kReady);
}

TEST_F(TransportTest, PlayPauseStopLooksAndRepeat) {
    fx.open("/music/a.wav");
    f().mnuPlayPlay.click();
    expectLook(kPlaying);
    EXPECT_TRUE(f().mnuPlayRepeat.enabled());
    f().mnuPlayRepeat.click();
    EXPECT_TRUE(f().mnuPlayRepeat.checked());

    f().imgPause.click();
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPaused);
    expectLook({true, false, true});
    EXPECT_TRUE(f().mnuPlayRepeat.checked());  // pause keeps the check mark

    f().mnuPlayPause.click();  // F3 while paused: the item is disabled
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPaused);

    f().imgStop.click();
    expectLook(kReady);
    // A stop by the user both disables Repeat and clears its check mark, while a stop that comes
    // from the engine only disables it.
    EXPECT_FALSE(f().mnuPlayRepeat.enabled());
    EXPECT_FALSE(f().mnuPlayRepeat.checked());
    EXPECT_EQ(fx.engine.currentPosition(), 0.0);
}

TEST_F(TransportTest, PressFeedbackShowsDownThenNormalThenTheNewState) {
    fx.open("/music/a.wav");
    f().imgPlay.mouseDown();
    EXPECT_EQ(f().imgPlay.picture(), pic("Play_down"));
    // Release and click are separate events: the release restores the normal picture, and only the
    // click starts playback and swaps in the disabled one.
    f().imgPlay.mouseUp();
    EXPECT_EQ(f().imgPlay.picture(), pic("Play"));
    f().imgPlay.click();
    EXPECT_EQ(f().imgPlay.picture(), pic("Play_disabled"));
    EXPECT_EQ(f().imgPause.picture(), pic("Pause"));
    // A disabled button takes no press.
    f().imgPlay.mouseDown();
    EXPECT_EQ(f().imgPlay.picture(), pic("Play_disabled"));
}

TEST_F(TransportTest, EngineStopReportSetsThePicturesButNotTheMenus) {
    fx.open("/music/a.wav");
    f().mnuPlayPlay.click();
    fx.engine.endOfStream();  // played to its end; the playlist is empty
    fx.runEvents();
    EXPECT_TRUE(f().imgPlay.enabled());
    EXPECT_FALSE(f().imgStop.enabled());
    // From here the menus still show the playing state, with Play off and Stop on, while the
    // pictures show stopped. expectLook would fail until the Stop item is clicked.
    EXPECT_FALSE(f().mnuPlayRepeat.enabled());
    EXPECT_FALSE(f().mnuPlayPlay.enabled());
    EXPECT_TRUE(f().mnuPlayStop.enabled());
    f().mnuPlayStop.click();  // F4 brings the items in line
    expectLook(kReady);
}

TEST_F(TransportTest, MissingPictureStopsTheOperationAtThatPicture) {
    fx.open("/music/a.wav");
    // Play needs this picture when it enables the Pause button. The checks below trace how far it
    // gets: engine started, Play picture changed, Pause enabled, then the load fails and the menu
    // steps are skipped.
    std::filesystem::remove(pic("Pause"));
    f().mnuPlayPlay.click();
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);  // the engine went first
    EXPECT_EQ(f().imgPlay.picture(), pic("Play_disabled"));
    EXPECT_TRUE(f().imgPause.enabled());
    EXPECT_EQ(f().imgPause.picture(), pic("Pause_disabled"));  // kept its old picture
    EXPECT_FALSE(f().mnuPlayPause.enabled());  // the steps after the picture did not run
    auto reports = fx.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("standardPause.gif"), std::string::npos);
}

TEST_F(TransportTest, CloseAsksThenReturnsToTheNoFileState) {
    fx.open("/music/a.wav");
    f().mnuPlayPlay.click();
    f().mnuPlayRepeat.click();
    // Set by hand, as no lyrics are opened here, to show that closing the media file clears this
    // path too.
    fx.state().LyricsFilePath = "/lyrics/a.txt";
    // Answering No must leave the track playing; the same click is then repeated with Yes.
    fx.dialogs.answers = {MsgResult::No};
    f().mnuFileClose.click();
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    EXPECT_EQ(fx.dialogs.boxes.back().title, "Close File");

    fx.dialogs.answers = {MsgResult::Yes};
    f().mnuFileClose.click();
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kClosed);
    expectLook(kNoFile);
    for (MenuItem* m : {&f().mnuFileClose, &f().mnuFilePrint, &f().mnuPlayRepeat, &f().mnuToolsArt,
                        &f().mnuToolsComments, &f().mnuFileLyrics})
        EXPECT_FALSE(m->enabled()) << m->name();
    EXPECT_FALSE(f().mnuPlayRepeat.checked());
    EXPECT_TRUE(fx.state().MediaFilePath.empty());
    EXPECT_TRUE(fx.state().LyricsFilePath.empty());
    EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: None");
}

TEST_F(TransportTest, AFailureWhilePlayingIsReportedAndThePicturesShowStopped) {
    fx.open("/music/a.wav");
    f().mnuPlayPlay.click();
    f().mnuPlayRepeat.click();
    fx.engine.failWhilePlaying(AppError("GStreamer (resource)", 6, "Output lost: /music/a.wav"));
    // The failure arrives as a posted report, so neither the error text nor the stopped pictures
    // can be checked before this call.
    fx.runEvents();
    auto reports = fx.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "Error Source: GStreamer (resource)\r\nError Number: 6\r\n"
              "Error Description: \r\nOutput lost: /music/a.wav");
    EXPECT_TRUE(f().imgPlay.enabled());
    EXPECT_FALSE(f().imgPause.enabled());
    EXPECT_FALSE(f().mnuPlayRepeat.enabled());
    EXPECT_TRUE(f().mnuPlayRepeat.checked());  // the engine's stop keeps the check mark
    f().imgPlay.click();                       // playing again is up to the engine
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
}

// Rounding is applied to the total before it is split, so 59.5 becomes 60 and shows 1:00 rather
// than 0:60. Ties go to the even second (2.5 gives 2, 3.5 gives 4), negative input shows 0:00, and
// minutes grow without limit: 40000 is 666 * 60 + 40.
TEST(DurationText, RoundsTiesToEvenAndPadsSeconds) {
    struct Row {
        double seconds;
        const char* text;
    };
    for (Row r : {Row{0.4, "0:00"}, Row{-3, "0:00"}, Row{2.5, "0:02"}, Row{3.5, "0:04"},
                  Row{59.5, "1:00"}, Row{90, "1:30"}, Row{187, "3:07"}, Row{600, "10:00"},
                  Row{725, "12:05"}, Row{40000, "666:40"}})
        EXPECT_EQ(DurationText(r.seconds), r.text) << r.seconds;
    // NaN fails every ordinary comparison, so a plain check for negative values would not catch
    // it; it too has to show as zero.
    EXPECT_EQ(DurationText(std::nan("")), "0:00");
}

}  // namespace
}  // namespace quavero::test
