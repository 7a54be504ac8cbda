/*
 * Checks how the program starts, reports errors and ends, without real windows or message boxes.
 * The error tests run a throwing body inside an ErrorTrap and read the box it left in
 * ScriptedDialogs. The start and exit tests build an AppFixture, and what start() is to react to
 * (options.dat, the engine's auto-start flag, the screen size) has to be set before that call.
 * Afterwards they look at the engine, the folder, the window and the recorded boxes. Exit answers
 * are queued before the click that asks for them.
 */
#include "support/Doubles.h"

#include "app/Startup.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

// The description may hold line breaks of its own: they pass through unchanged, and the number
// keeps its minus sign.
TEST(ErrorReportText, SourceNumberAndDescriptionOnItsOwnLines) {
    EXPECT_EQ(ErrorReportText("Quavero", -5, "line one\r\nline two"),
              "Error Source: Quavero\r\nError Number: -5\r\nError Description: \r\n"
              "line one\r\nline two");
}

TEST(ErrorTrap, ReportsTheFirstFailureAndSkipsTheRest) {
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs);
    // Counts how far the body gets: 1 afterwards means the throw left it at once and run()
    // returned false instead of letting the exception out.
    int steps = 0;
    EXPECT_FALSE(trap.run([&] {
        ++steps;
        throw AppError("GStreamer", 3, "Could not open");
        ++steps;
    }));
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // The failing component is named only in the text; the box title stays the program's name.
    EXPECT_EQ(dialogs.boxes[0],
              (ScriptedDialogs::Box{"Error Source: GStreamer\r\nError Number: 3\r\n"
                                    "Error Description: \r\nCould not open",
                                    "Quavero", MsgButtons::Ok, MsgIcon::None}));
}

TEST(ErrorTrap, FileSystemFailuresCarryErrnoAndWords) {
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs);
    // ENOENT is 2 on Linux, so the number is the errno itself, and the description is the system's
    // words for it followed by the path.
    trap.run([] { throw FileSystemError(ENOENT, "/x/options.dat"); });
    EXPECT_EQ(dialogs.boxes.at(0).text,
              "Error Source: Quavero\r\nError Number: 2\r\nError Description: \r\n"
              "No such file or directory: /x/options.dat");
}

struct OptionsCase {
    const char* bytes;
    bool autoStart;
};

class StartupOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(StartupOptions, FirstLineSetsAutoStart) {
    AppFixture fx;
    fx.folder.write("options.dat", GetParam().bytes);
    // Starts the engine from the opposite value, so a match after start() can only come from the
    // file being applied.
    fx.engine.setAutoStart(!GetParam().autoStart);
    fx.start();
    EXPECT_EQ(fx.engine.autoStart(), GetParam().autoStart);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
    EXPECT_EQ(fx.folder.read("options.dat"), GetParam().bytes);  // only read
}

// Only a first field of exactly 1 turns auto-start on: blanks around it, a missing line end and
// text after a comma do no harm, while 11, 2 and words count as off. An empty first line is off
// too, even with a 1 on the second.
INSTANTIATE_TEST_SUITE_P(
        Lines, StartupOptions,
        ::testing::Values(OptionsCase{" 1 \r\n 0 \r\n 0 \r\n", true}, OptionsCase{"1", true},
                          OptionsCase{"   1   ,x\r\n", true},
                          OptionsCase{" 0 \r\n 1 \r\n 1 \r\n", false},
                          OptionsCase{"\r\n 1 \r\n", false}, OptionsCase{"yes\r\n", false},
                          OptionsCase{"11\r\n", false}, OptionsCase{" 2 \r\n", false}));

TEST(Startup, MissingOptionsFileIsCreatedAndAutoStartKept) {
    AppFixture fx;
    fx.engine.setAutoStart(true);
    Application& app = fx.start();
    // The new file says 0, yet the engine keeps its true: the defaults are written but not applied
    // during this start.
    EXPECT_EQ(fx.folder.read("options.dat"), " 0 \r\n 0 \r\n 0 \r\n");
    EXPECT_TRUE(fx.engine.autoStart());
    EXPECT_EQ(app.state().ButtonStyle, "standard");
    EXPECT_EQ(app.state().AutoAddOnOpen, 0);
    EXPECT_FALSE(fx.folder.exists("playlist.dat"));
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

// A file of no bytes differs from one whose first line is empty: there is no line to read, so it
// gives one report with number 62 and leaves the engine's flag alone, and start() still returns.
TEST(Startup, EmptyOptionsFileIsReportedAndAutoStartUnchanged) {
    AppFixture fx;
    fx.folder.write("options.dat", "");
    fx.engine.setAutoStart(true);
    fx.start();
    EXPECT_TRUE(fx.engine.autoStart());
    auto reports = fx.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Error Number: 62\r\n"), std::string::npos);
    EXPECT_NE(reports[0].find("Input past end of file"), std::string::npos);
}

TEST(Startup, CentresTheWindowFromItsOuterSize) {
    AppFixture fx;
    fx.screen.width = 1001 * 15;
    fx.screen.height = 800 * 15;
    FrmMain& f = fx.start().main();
    // The outer size is the client area of 7935 by 2970 plus 30 and 400 for the frame. Left is
    // 15015 / 2 - 7965 / 2 = 7507 - 3982 = 3525, and top is (12000 - 3370) / 2 = 4315.
    EXPECT_EQ(f.left(), (1001 * 15) / 2 - (529 * 15 + 30) / 2);
    EXPECT_EQ(f.top(), (800 * 15 - (198 * 15 + 400)) / 2);
}

TEST(Startup, DesignTimeStateOfTheMainWindow) {
    AppFixture fx;
    FrmMain& f = fx.start().main();
    EXPECT_EQ(f.caption(), "Quavero");
    EXPECT_EQ(f.clientWidth(), 7935);
    EXPECT_EQ(f.clientHeight(), 2970);
    for (ImageBox* img : {&f.imgPlay, &f.imgPause, &f.imgStop}) {
        EXPECT_FALSE(img->enabled());
        EXPECT_EQ(img->picture(), "");  // the pictures stored with the window
    }
    for (MenuItem* m :
         {&f.mnuFileClose, &f.mnuFilePrint, &f.mnuPlayPlay, &f.mnuPlayPause, &f.mnuPlayStop,
          &f.mnuPlayRepeat, &f.mnuFileLyrics, &f.mnuToolsComments, &f.mnuToolsArt})
        EXPECT_FALSE(m->enabled()) << m->name();
    for (MenuItem* m : {&f.mnuViewVolume, &f.mnuViewBalance, &f.mnuViewColorPlain,
                        &f.mnuViewSkinsStandard, &f.mnuViewBtnStandard, &f.mnuPlaySpeedNormal})
        EXPECT_TRUE(m->checked()) << m->name();
    EXPECT_FALSE(f.mnuPlayRepeat.checked());
    EXPECT_EQ(f.vscVolume.value(), -275);
    EXPECT_EQ(f.sldBalance.value(), 0);
    EXPECT_TRUE(f.tmrOnOffCurrent.enabled());
    EXPECT_TRUE(f.tmrPlaylistBtn.enabled());
    EXPECT_FALSE(f.tmrCurrent.enabled());
    // Captions are compared exactly: this one ends in a blank, the next one does not.
    EXPECT_EQ(f.lblDuration.caption(), "Duration: ");
    EXPECT_EQ(f.lblCurrent.caption(), "Current Position:");
}

TEST(Exit, AsksAndEndsOnlyOnYes) {
    AppFixture fx;
    FrmMain& f = fx.start().main();
    // Answers are used up in order, one for each click on Exit.
    fx.dialogs.answers = {MsgResult::No, MsgResult::Yes};
    f.mnuFileExit.click();
    EXPECT_EQ(fx.endedCount, 0);
    f.mnuFileExit.click();
    EXPECT_EQ(fx.endedCount, 1);
    ASSERT_EQ(fx.dialogs.boxes.size(), 2u);
    EXPECT_EQ(fx.dialogs.boxes[0].text, "Are You Sure?");
    EXPECT_EQ(fx.dialogs.boxes[0].title, "Exit");
    EXPECT_EQ(fx.dialogs.boxes[0].icon, MsgIcon::Question);
}

TEST(Exit, ClosingTheWindowEndsAtOnceWithoutAQuestion) {
    AppFixture fx;
    FrmMain& f = fx.start().main();
    fx.open("/music/a.wav");
    fx.main().mnuPlayPlay.click();
    // Drops whatever opening and playing recorded, so the empty list below speaks for close()
    // alone.
    fx.dialogs.boxes.clear();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(fx.endedCount, 1);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

// A signal or the desktop's log-out while the Exit question waits: the toolkit leaves the box
// as by No once the program ends. The program ends as by the close box, and nothing that was
// handed over behind the box is opened or added then; nor after Exit's Yes.
TEST(Exit, TheSessionsEndWhileTheQuestionWaitsEndsAsTheCloseBoxAndRunsNothingHeld) {
    for (const bool bySession : {true, false}) {
        AppFixture fx;
        FrmMain& f = fx.start().main();
        f.show();
        fx.dialogs.whileWaiting = [&] {
            fx.dialogs.whileWaiting = nullptr;
            // Two files, because a held request could show in two ways: as an opened file in
            // MediaFilePath or as an added entry in playlist.dat. Both are checked below.
            fx.app().outside().openFiles({"/m/handed.wav", "/m/added.wav"});
            if (bySession) fx.app().endSession();
        };
        fx.dialogs.answers = {bySession ? MsgResult::No : MsgResult::Yes};
        f.mnuFileExit.click();
        EXPECT_EQ(fx.endedCount, 1) << bySession;
        // Ending by the session hides the window, as the close box does; Exit's Yes ends the
        // program with the window still showing.
        EXPECT_EQ(f.visible(), !bySession);
        EXPECT_EQ(fx.dialogs.boxes.size(), 1u);
        EXPECT_EQ(fx.state().MediaFilePath, "");
        EXPECT_FALSE(fx.folder.exists("playlist.dat"));
    }
}

}  // namespace
}  // namespace quavero::test
