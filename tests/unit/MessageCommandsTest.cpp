/*
 * Runs the menu commands that mostly talk to the user: printing details of the open file, the
 * notices for commands that do nothing else, the About box and the bug report text. Each test
 * clicks a menu item in a started program, then compares the message boxes and printer operations
 * that the doubles recorded. Answers to questions are queued before the click, since the click
 * runs the command through to its end. The media files are real files on disk, because printing
 * reads their length.
 */
#include "support/Doubles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quavero::test {
namespace {

class MessageCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { fx.start(); }
    FrmMain& f() { return fx.main(); }
    // A sparse media file of the given length, opened in the player.
    std::string openFileOfLength(std::uintmax_t bytes) {
        // resize_file needs an existing file, hence the empty one created first. Extending it sets
        // the length without writing the content, so even the 5 GB case is quick where sparse
        // files are supported.
        const std::string path = media.file("long take.mp3");
        // 725 seconds is 12 minutes and 5 seconds, printed as 12:05.
        fx.engine.durationSeconds = 725;
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, bytes);
        fx.open(path);
        // Drops anything shown while opening, so that the tests count only the boxes of the
        // command they click.
        fx.dialogs.boxes.clear();
        return path;
    }
    // Leaves out font, cursor and EndDoc entries, keeping just the text lines.
    std::vector<std::string> printedLines() const {
        std::vector<std::string> lines;
        for (const std::string& op : fx.printer.ops)
            if (op.rfind("Print:", 0) == 0) lines.push_back(op);
        return lines;
    }
    // Declared before the program so that it is destroyed after it: the folder outlives the player
    // that has a file from it open.
    TempDir media;
    AppFixture fx;
};

struct LengthCase {
    std::uintmax_t bytes;
    const char* printed;
};

// Every digit of the exact length, also past 32 bits.
TEST_F(MessageCommandsTest, PrintsNameDurationAndExactLength) {
    // Cut to 32 bits, 5000000001 would print as 705032705. The zero case shows that an empty file
    // still gets its line.
    for (LengthCase c : {LengthCase{123456789, "123456789"},
                         LengthCase{5000000001ULL, "5000000001"}, LengthCase{0, "0"}}) {
        SCOPED_TRACE(c.printed);
        const std::string path = openFileOfLength(c.bytes);
        // All cases share one program and printer, so the previous job's operations must go first.
        fx.printer.ops.clear();
        fx.dialogs.answers = {MsgResult::Yes};
        f().mnuFilePrint.click();
        // Stops the test here if no box was shown, since the next check reads the first element.
        ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
        EXPECT_EQ(fx.dialogs.boxes[0],
                  (ScriptedDialogs::Box{"Are You Sure?", "Printing", MsgButtons::YesNo,
                                        MsgIcon::Question}));
        // The whole list is compared, so order counts: the font and position come before the text,
        // and EndDoc closes the job.
        EXPECT_EQ(fx.printer.ops,
                  (std::vector<std::string>{
                          "FontSize=14", "CurrentX=125", "CurrentY=100", "Print:File Name: " + path,
                          "Print:Duration: 12:05",
                          std::string("Print:File Length: ") + c.printed + " Bytes", "EndDoc"}));
    }
}

TEST_F(MessageCommandsTest, NoPrintsNothing) {
    openFileOfLength(10);
    fx.dialogs.answers = {MsgResult::No};
    f().mnuFilePrint.click();
    // Not even the font may be set before the question is answered with Yes.
    EXPECT_TRUE(fx.printer.ops.empty());
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(MessageCommandsTest, NoPrinterIsReportedAndNothingPrinted) {
    openFileOfLength(10);
    fx.printer.missing = true;
    f().mnuFilePrint.click();
    EXPECT_TRUE(fx.printer.ops.empty());
    EXPECT_EQ(fx.dialogs.errorReports(),
              std::vector<std::string>{"Error Source: Printer\r\nError Number: 482\r\n"
                                       "Error Description: \r\nPrinter error: no printer is "
                                       "installed"});
}

TEST_F(MessageCommandsTest, AVanishedFileIsReportedBeforeAnyLine) {
    const std::string path = openFileOfLength(10);
    // Removed after the open, so Print is still enabled and the failure comes from the command
    // itself.
    std::filesystem::remove(path);
    f().mnuFilePrint.click();
    // Only text lines and EndDoc are ruled out; font or position settings may already have been
    // made.
    EXPECT_TRUE(printedLines().empty());
    EXPECT_EQ(std::count(fx.printer.ops.begin(), fx.printer.ops.end(), "EndDoc"), 0);
    const auto reports = fx.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 1u);
    // The line break is part of the search so that a number such as 20 does not match.
    EXPECT_NE(reports[0].find("Error Number: 2\r\n"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(path), std::string::npos) << reports[0];
}

TEST_F(MessageCommandsTest, PrintIsOfferedOnlyWhileAFileIsOpen) {
    EXPECT_FALSE(f().mnuFilePrint.enabled());
    openFileOfLength(10);
    EXPECT_TRUE(f().mnuFilePrint.enabled());
    // Closing asks first; Yes lets the file go, and Print is disabled again.
    fx.dialogs.answers = {MsgResult::Yes};
    f().mnuFileClose.click();
    EXPECT_FALSE(f().mnuFilePrint.enabled());
}

TEST_F(MessageCommandsTest, NotAvailableCommandsOnlySaySo) {
    openFileOfLength(10);  // Edit Comments and View Album Art need an open file
    for (MenuItem* m : {&f().mnuHelpContents, &f().mnuHelpUpdate, &f().mnuToolsComments,
                        &f().mnuToolsArt, &f().mnuViewSkinsDBox}) {
        SCOPED_TRACE(m->name());
        // Cleared for each item so that exactly one box can be expected from every click.
        fx.dialogs.boxes.clear();
        m->click();
        ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
        EXPECT_EQ(fx.dialogs.boxes[0], (ScriptedDialogs::Box{"Not Avaliable", "Quavero",
                                                             MsgButtons::Ok, MsgIcon::None}));
    }
    EXPECT_TRUE(fx.printer.ops.empty());
}

TEST_F(MessageCommandsTest, CommentsAndAlbumArtWaitForAFile) {
    EXPECT_FALSE(f().mnuToolsComments.enabled());
    EXPECT_FALSE(f().mnuToolsArt.enabled());
    // A click on a disabled item must do nothing, so no box appears.
    f().mnuToolsArt.click();
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(MessageCommandsTest, AboutAndBugReportInform) {
    f().mnuHelpAbout.click();
    f().mnuHelpSubmitBug.click();
    ASSERT_EQ(fx.dialogs.boxes.size(), 2u);
    const auto& about = fx.dialogs.boxes[0];
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The next check asks that some text follows the heading without fixing what it says.
    EXPECT_EQ(about.text.rfind("About Quavero v4\r\n", 0), 0u) << about.text;
    EXPECT_GT(about.text.size(), std::string("About Quavero v4\r\n").size());
    EXPECT_EQ(about.title, "Quavero");
    EXPECT_EQ(about.buttons, MsgButtons::Ok);
    EXPECT_EQ(about.icon, MsgIcon::Information);

    const auto& bug = fx.dialogs.boxes[1];
    // The address comes from a macro, so the expected text follows whatever value the build gives
    // it.
    EXPECT_EQ(bug.text, std::string("To submit a bug report, please email me @\r\n") +
                                QUAVERO_BUG_REPORT_ADDRESS +
                                ".\r\nPlease make the subject line: Quavero Bug Report\r\n"
                                "Otherwise it will probably get filtered as junk mail");
    EXPECT_EQ(bug.title, "Submit a Bug Report");
    EXPECT_EQ(bug.buttons, MsgButtons::Ok);
    EXPECT_EQ(bug.icon, MsgIcon::Information);
}

}  // namespace
}  // namespace quavero::test
