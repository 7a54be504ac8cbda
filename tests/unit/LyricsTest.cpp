/*
 * Drives the lyrics windows through their menus and buttons, with doubles for the dialogs, printer
 * and shell. A test scripts the answers and chosen paths first, then clicks, since a click runs
 * its whole chain of dialogs before it returns; the boxes, files and window state are checked
 * afterwards. The viewer tests come first, then the editor tests, whose fixture opens the editor
 * from a viewer that is already showing. Viewer, editor and main window share the state's
 * LyricsFilePath and the Open Lyrics menu item, so many tests check these after a window opens or
 * closes.
 */
#include "support/Doubles.h"

#include "context/ShellLauncher.h"
#include "lyrics/FrmLyrics.h"
#include "lyrics/LyricsSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Sees the windows the program creates, as the real binding does.
class FormRecorder : public WindowHost {
public:
    // Counts creations by name and never lowers the count, so a test can tell a window that was
    // reused from one made anew.
    void formCreated(Form& f) override {
        live.push_back(&f);
        ++created[f.name()];
    }
    void formDestroyed(Form& f) override { std::erase(live, &f); }
    // The open window of that name, or nullptr.
    template <class T>
    T* open(const std::string& name) const {
        // A closed form may still be in the list, so it is skipped. The cast trusts the name: T
        // must be the class that goes by it.
        for (Form* f : live)
            if (f->name() == name && !f->closed()) return static_cast<T*>(f);
        return nullptr;
    }
    // Not owned; formDestroyed must take a form out before its pointer goes stale.
    std::vector<Form*> live;
    std::map<std::string, int> created;
};

constexpr int kScreenW = 1280 * 15;
constexpr int kScreenH = 1024 * 15;

class LyricsTest : public ::testing::Test {
public:
    // The recorder is attached after start, so windows made during start are not in it. Boxes are
    // cleared last, so that a test's own boxes count from index 0.
    void SetUp() override {
        fx.start();
        fx.ctx().host = &windows;
        fx.open("/music/song.mp3");  // options.dat asks for no lyrics: Open Lyrics enabled
        fx.dialogs.boxes.clear();
        lyricsFile = fx.folder.file("song lyrics.txt");
        // LF between the lines and no end on the last; kText is the same text as the reader
        // returns it, with CR LF after both lines.
        fx.folder.write("song lyrics.txt", "First line, \"quoted\"\nSecond line");
    }
    FrmMain& m() { return fx.main(); }
    FrmLyrics* viewer() { return windows.open<FrmLyrics>("frmLyrics"); }
    FrmLyricsEdit* editor() { return windows.open<FrmLyricsEdit>("frmLyricsEdit"); }
    // Tools > Open Lyrics, answering the question and the chooser.
    void openLyrics(MsgResult answer, const std::string& path) {
        // Both are queued before the click, because the question and the chooser run inside it. An
        // empty path stands for a cancelled chooser.
        fx.dialogs.answers.push_back(answer);
        fx.dialogs.willChoose(path);
        m().mnuFileLyrics.click();
    }
    // Opens the standard lyrics file and returns its viewer. The reference is good only until that
    // viewer closes.
    FrmLyrics& shown() {
        openLyrics(MsgResult::Yes, lyricsFile);
        EXPECT_NE(viewer(), nullptr);
        return *viewer();
    }
    // How many boxes showed this text.
    long shownCount(const std::string& text) const {
        return std::count_if(fx.dialogs.boxes.begin(), fx.dialogs.boxes.end(),
                             [&](const auto& b) { return b.text == text; });
    }
    // Where a window of the expected width is centred, in integer arithmetic: 529 * 15 + 30 =
    // 7965, half of it is 3982, and 9600 - 3982 = 5618.
    int centredLeft() const { return kScreenW / 2 - (529 * 15 + 30) / 2; }

    FormRecorder windows;  // outlives the application's windows
    AppFixture fx;
    std::string lyricsFile;
    const std::string kText = "First line, \"quoted\"\r\nSecond line\r\n";
};

// ---- choosing and showing ------------------------------------------------------------------

TEST_F(LyricsTest, ChosenFileIsShownBelowTheMainWindow) {
    // Stale values in the state and the dialog, so that the checks below show they are replaced or
    // cleared.
    fx.state().LyricsFilePath = "/old/lyrics.txt";
    m().CommonDialog2.fileName = "/proposed.txt";
    m().setLeft(100);  // dragged aside: the viewer still lines up with the centre
    FrmLyrics& v = shown();

    ASSERT_GE(fx.dialogs.boxes.size(), 1u);
    const auto& q = fx.dialogs.boxes[0];
    EXPECT_EQ(q.text, "Do you have lyrics?");
    EXPECT_EQ(q.title, "Lyrics");
    EXPECT_EQ(q.buttons, MsgButtons::YesNo);
    EXPECT_EQ(q.icon, MsgIcon::Question);
    EXPECT_EQ(fx.dialogs.dialogsShown.back(), "open:Select Lyrics");
    EXPECT_EQ(fx.dialogs.offeredNames.back(), "");  // never a proposed name
    EXPECT_EQ(m().CommonDialog2.filter, "Text Files \"*.txt\"|*.txt");

    EXPECT_EQ(v.txtLyrics.text(), kText);
    EXPECT_TRUE(v.visible());
    EXPECT_EQ(fx.state().LyricsFilePath, lyricsFile);
    EXPECT_TRUE(m().CommonDialog2.fileName.empty());
    EXPECT_FALSE(m().mnuFileLyrics.enabled());

    // The main window's bottom edge comes to mid-screen, 15360 / 2 = 7680, which is also where the
    // viewer's top must be.
    EXPECT_EQ(m().top(), kScreenH / 2 - m().height());
    EXPECT_EQ(m().left(), 100);
    EXPECT_EQ(v.top(), m().top() + m().height());
    EXPECT_EQ(v.left(), centredLeft());
    // Still just the question: showing the lyrics brings no message of its own.
    EXPECT_EQ(fx.dialogs.boxes.size(), 1u);
}

TEST_F(LyricsTest, NoOrCancelLeavesNoViewerAndCentresTheMainWindow) {
    // First pass: the answer is No. Second pass: the answer is Yes, but the chooser is cancelled.
    // Both must end the same way.
    for (bool cancel : {false, true}) {
        fx.state().LyricsFilePath = "/kept.txt";
        // Off centre on purpose. Only the left edge is put back; the top stays at 123.
        m().move(0, 123);
        const auto dialogs = fx.dialogs.dialogsShown.size();
        if (cancel) {
            openLyrics(MsgResult::Yes, "");
        } else {
            fx.dialogs.answers.push_back(MsgResult::No);
            m().mnuFileLyrics.click();
        }
        // No must not bring up the chooser at all; a cancel has shown it once.
        EXPECT_EQ(fx.dialogs.dialogsShown.size(), dialogs + (cancel ? 1 : 0));
        EXPECT_EQ(viewer(), nullptr) << cancel;
        EXPECT_TRUE(m().mnuFileLyrics.enabled());
        EXPECT_EQ(fx.state().LyricsFilePath, "/kept.txt");
        EXPECT_EQ(m().left(), centredLeft());
        EXPECT_EQ(m().top(), 123);
    }
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(LyricsTest, AFileThatCannotBeReadChangesNothingAndTheHiddenViewerIsReused) {
    fx.state().LyricsFilePath = "/kept.txt";
    m().move(10, 20);
    openLyrics(MsgResult::Yes, fx.folder.file("missing.txt"));
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_NE(fx.dialogs.errorReports()[0].find("No such file or directory"), std::string::npos);
    // The viewer is created before the file is read, so a failed read leaves it loaded but hidden.
    ASSERT_NE(viewer(), nullptr);
    EXPECT_FALSE(viewer()->visible());
    EXPECT_EQ(fx.state().LyricsFilePath, "/kept.txt");
    EXPECT_EQ(m().left(), 10);
    EXPECT_EQ(m().top(), 20);
    EXPECT_TRUE(m().mnuFileLyrics.enabled());

    // The same object must come back for the next file, and the creation count must stay at 1.
    Form* hidden = viewer();
    shown();
    EXPECT_EQ(viewer(), hidden);
    EXPECT_EQ(windows.created["frmLyrics"], 1);
    EXPECT_TRUE(viewer()->visible());
}

TEST_F(LyricsTest, OpeningATrackAsksWhenTheOptionsSaySo) {
    // Written after start, so opening a track has to pick up the new options. The second value
    // turns the lyrics question on.
    fx.folder.write("options.dat", " 0 \r\n 1 \r\n 0 \r\n");
    fx.dialogs.answers = {MsgResult::Yes};
    // Used in order: the first path answers the track chooser, the second the lyrics chooser.
    fx.dialogs.willChoose("/music/other.mp3");
    fx.dialogs.willChoose(lyricsFile);
    m().mnuFileOpen.click();
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->txtLyrics.text(), kText);
    EXPECT_FALSE(m().mnuFileLyrics.enabled());

    // The next open closes the viewer first; a file that cannot be read is reported once,
    // through the open's own trap.
    fx.dialogs.answers = {MsgResult::Yes};
    fx.dialogs.willChoose("/music/third.mp3");
    fx.dialogs.willChoose(fx.folder.file("missing.txt"));
    m().mnuFileOpen.click();
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    ASSERT_NE(viewer(), nullptr);
    EXPECT_FALSE(viewer()->visible());
    // The failed read leaves the path of the lyrics shown before, although their viewer has been
    // closed.
    EXPECT_EQ(fx.state().LyricsFilePath, lyricsFile);
}

TEST_F(LyricsTest, EveryWayOfClosingRestoresTheCentreAndOpenLyrics) {
    struct Way {
        const char* name;
        std::function<void(LyricsTest&)> close;
    };
    // Each way must end in the same state, whether the user closes the viewer or the program does.
    const Way ways[] = {
            {"Close", [](LyricsTest& t) { t.viewer()->mnuFileClose.click(); }},
            {"close box", [](LyricsTest& t) { t.viewer()->close(); }},
            {"Open File", [](LyricsTest& t) { t.fx.open("/music/next.mp3"); }},
    };
    for (const Way& w : ways) {
        shown();
        const int top = m().top();
        // Moved aside, so that the return to the centre can be seen; the top was noted first
        // because closing must not change it.
        m().setLeft(0);
        EXPECT_TRUE(fx.ctx().links.LyricsViewerOpen());
        w.close(*this);
        EXPECT_EQ(viewer(), nullptr) << w.name;
        EXPECT_FALSE(fx.ctx().links.LyricsViewerOpen());
        EXPECT_EQ(m().left(), centredLeft()) << w.name;
        EXPECT_EQ(m().top(), top) << w.name;
        EXPECT_TRUE(m().mnuFileLyrics.enabled()) << w.name;
    }
    shown();
    // Close File asks a question of its own here, hence the scripted Yes.
    fx.dialogs.answers = {MsgResult::Yes};
    m().mnuFileClose.click();  // Close File: the viewer goes, Open Lyrics is off again
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_FALSE(m().mnuFileLyrics.enabled());
    EXPECT_TRUE(fx.state().LyricsFilePath.empty());
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

// No lines is a valid result and not an error: the viewer opens and the path is recorded.
TEST_F(LyricsTest, AnEmptyFileOpensAnEmptyViewer) {
    fx.folder.write("empty.txt", "");
    openLyrics(MsgResult::Yes, fx.folder.file("empty.txt"));
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->txtLyrics.text(), "");
    EXPECT_EQ(fx.state().LyricsFilePath, fx.folder.file("empty.txt"));
}

// Ten megabytes with NUL bytes and bytes that are not UTF-8 are shown; a line
// too long to lay out is refused with a report. Nothing is written either way.
TEST_F(LyricsTest, HugeAndOddFilesAreShownOrRefusedAndNothingIsWritten) {
    // Each repeat is 12 bytes. The loop adds whole repeats only, so the size is a multiple of 12
    // and the length check below divides exactly.
    std::string lines;
    while (lines.size() < 10 * 1024 * 1024) lines += "la la\0\xff\xfe la\n"s;
    // 10485760 characters without a line end, far over the limit of 65536.
    std::string oneLine(10 * 1024 * 1024, 'a');
    fx.folder.write("lines.txt", lines);
    fx.folder.write("one line.txt", oneLine);
    // The number of entries and the file time are taken before anything is opened, to be compared
    // at the end.
    const auto count =
            std::distance(fs::directory_iterator(fx.folder.path()), fs::directory_iterator{});
    const auto before = fs::last_write_time(fx.folder.file("lines.txt"));

    openLyrics(MsgResult::Yes, fx.folder.file("one line.txt"));
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(fx.dialogs.errorReports()[0],
              "Error Source: Quavero\r\nError Number: 27\r\nError Description: \r\n"
              "Line too long to show (more than 65536 characters): " +
                      fx.folder.file("one line.txt"));
    ASSERT_NE(viewer(), nullptr);
    EXPECT_FALSE(viewer()->visible());
    // A refused file must not become the current lyrics file.
    EXPECT_TRUE(fx.state().LyricsFilePath.empty());

    openLyrics(MsgResult::Yes, fx.folder.file("lines.txt"));
    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(viewer()->visible());
    // Not UTF-8 throughout, so read as Windows-1252: FF and FE are y and thorn.
    EXPECT_EQ(viewer()->txtLyrics.text().substr(0, 30),
              "la la\0\u00ff\u00fe la\r\nla la\0\u00ff\u00fe la\r\n"s);
    // 12 bytes read become 15: FF and FE take two bytes each in UTF-8, and LF becomes CR LF.
    EXPECT_EQ(viewer()->txtLyrics.text().size(), lines.size() / 12 * 15);
    viewer()->mnuFileClose.click();
    EXPECT_EQ(fs::last_write_time(fx.folder.file("lines.txt")), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(fx.folder.path()), fs::directory_iterator{}),
              count);
    // The one report is that of the long line; the odd bytes gave none.
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
}

// ---- the viewer's commands -----------------------------------------------------------------

TEST_F(LyricsTest, PrintSendsTheTextAsOneOutputAfterTheQuestion) {
    FrmLyrics& v = shown();
    // Only the first question is scripted. The later clicks find no answer waiting, and the double
    // then lets the command go ahead.
    fx.dialogs.answers = {MsgResult::No};
    v.mnuFilePrint.click();
    EXPECT_TRUE(fx.printer.ops.empty());
    EXPECT_EQ(fx.dialogs.boxes.back().title, "Printing");
    EXPECT_EQ(fx.dialogs.boxes.back().text, "Are You Sure?");
    EXPECT_EQ(fx.dialogs.boxes.back().icon, MsgIcon::Question);

    v.mnuFilePrint.click();
    // Size and position are set before the text, the text goes out in one Print with its line ends
    // inside, and EndDoc comes last.
    EXPECT_EQ(fx.printer.ops,
              (std::vector<std::string>{"FontSize=14", "CurrentX=125", "CurrentY=100",
                                        "Print:" + kText, "EndDoc"}));

    fx.printer.missing = true;
    const auto boxes = fx.dialogs.boxes.size();
    v.mnuFilePrint.click();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(fx.dialogs.errorReports()[0],
              "Error Source: Printer\r\nError Number: 482\r\n"
              "Error Description: \r\nPrinter error: no printer "
              "is installed");
    EXPECT_EQ(fx.dialogs.boxes.size(), boxes + 2);  // the question, then the report
}

TEST_F(LyricsTest, ExportWritesTheTextAndOneCrLf) {
    FrmLyrics& v = shown();
    EXPECT_EQ(v.CommonDialog1.dialogTitle, "Export Lyrics");
    EXPECT_EQ(v.CommonDialog1.filter, "Word Documents \"*.doc\"|*.doc");
    EXPECT_EQ(v.CommonDialog1.defaultExt, "doc");

    // Longer than a trace would need: if the old file were not fully replaced, its tail would show
    // in the comparison.
    fx.folder.write("out.doc", "something older and longer");
    // A name left from an earlier use must be cleared before the dialog opens.
    v.CommonDialog1.fileName = "/left/over.doc";
    fx.dialogs.willChoose(fx.folder.file("out.doc"));
    v.mnuLyricsExport.click();
    EXPECT_EQ(fx.dialogs.dialogsShown.back(), "save:Export Lyrics");
    EXPECT_EQ(fx.dialogs.offeredNames.back(), "");
    // The text already ends in CR LF, so the added one makes an empty last line.
    EXPECT_EQ(fx.folder.read("out.doc"), kText + "\r\n");
    EXPECT_EQ(fx.dialogs.boxes.back().text, "Lyrics Exported Successfully");
    EXPECT_EQ(fx.dialogs.boxes.back().title, "Quavero");
    EXPECT_EQ(fx.dialogs.boxes.back().icon, MsgIcon::None);
    // Exporting makes a copy; the current lyrics file stays the one that was opened.
    EXPECT_EQ(fx.state().LyricsFilePath, lyricsFile);

    const auto boxes = fx.dialogs.boxes.size();
    fx.dialogs.willChoose("");  // cancelled
    v.mnuLyricsExport.click();
    // A cancel shows neither a success message nor a report.
    EXPECT_EQ(fx.dialogs.boxes.size(), boxes);
}

TEST_F(LyricsTest, ExportToAFolderThatCannotBeWrittenIsReportedWithoutSuccess) {
    FrmLyrics& v = shown();
    fx.dialogs.willChoose(fx.folder.file("no such folder/out.doc"));
    v.mnuLyricsExport.click();
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(shownCount("Lyrics Exported Successfully"), 0);
}

// The track ends while the export dialog waits and the next one closes the viewer: the
// export still writes what the user saw, and nothing touches a window that is gone.
TEST_F(LyricsTest, ExportSurvivesTheViewerClosingDuringTheDialog) {
    FrmLyrics& v = shown();
    fx.dialogs.whileWaiting = [this] {
        fx.dialogs.whileWaiting = nullptr;
        // Closes the viewer while its own Export click is still running, so the handler needs the
        // text without going back to the window.
        fx.ctx().links.CloseLyricsViewer();
    };
    fx.dialogs.willChoose(fx.folder.file("out.doc"));
    v.mnuLyricsExport.click();
    // From here on v refers to a window that is gone and must not be used.
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_EQ(fx.folder.read("out.doc"), kText + "\r\n");
}

TEST_F(LyricsTest, ImportIsNotAvailable) {
    shown().mnuLyricsImport.click();
    EXPECT_EQ(fx.dialogs.boxes.back().text, "Not Avaliable Yet");
    EXPECT_EQ(fx.dialogs.boxes.back().buttons, MsgButtons::Ok);
}

// Letters, digits and - . _ ~ stay; other bytes are percent-encoded one by one, so a two-byte
// letter gives two escapes. Encoding & and # keeps a name from starting another parameter or a
// fragment, and a space is %20 because a plus sign in the name becomes %2B.
TEST(LyricsSearchTest, TheSongNameIsOneEncodedQueryValue) {
    const std::pair<const char*, const char*> rows[] = {
            {"Rainfall", "Rainfall%20lyrics"},
            {"Let It Be", "Let%20It%20Be%20lyrics"},
            {"a&hl=de#top", "a%26hl%3Dde%23top%20lyrics"},
            {"50% off / ?x=1+2", "50%25%20off%20%2F%20%3Fx%3D1%2B2%20lyrics"},
            {"caf\xc3\xa9 \"s\"", "caf%C3%A9%20%22s%22%20lyrics"},
            {"a-b.c_d~e", "a-b.c_d~e%20lyrics"},
    };
    for (auto [song, query] : rows)
        EXPECT_EQ(LyricsSearchAddress("https://www.google.com", song),
                  std::string("https://www.google.com/search?hl=en&lr=&ie=UTF-8&q=") + query);
}

TEST_F(LyricsTest, SearchOpensTheAddressAndReportsTheShellsFailure) {
    FrmLyrics& v = shown();
    fx.dialogs.boxes.clear();
    fx.dialogs.inputs = {"Hey Jude"};
    v.mnuLyricsSearch.click();
    ASSERT_EQ(fx.dialogs.boxes.size(), 2u);  // the question and the input box; no message
    EXPECT_EQ(fx.dialogs.boxes[0].text,
              "You need an Internet connection to search for Lyrics\r\nDo you wish to procede?");
    EXPECT_EQ(fx.dialogs.boxes[0].title, "Lyrics Search");
    EXPECT_EQ(fx.dialogs.boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(fx.dialogs.boxes[1].text, "Please enter the name of the song");
    EXPECT_EQ(fx.dialogs.boxes[1].title, "Lyrics Search");
    ASSERT_EQ(fx.shell.opened.size(), 1u);
    // The expected address is built from the same macro, so the test holds for whichever endpoint
    // the build sets.
    EXPECT_EQ(fx.shell.opened[0], std::string(QUAVERO_LYRICS_SEARCH_ENDPOINT) +
                                          "/search?hl=en&lr=&ie=UTF-8&q=Hey%20Jude%20lyrics");

    // Each of these results counts as a failure, 32 included, and adds a third box after the
    // question and the input.
    for (int code : {32, 31, 2, 0, 12}) {
        fx.shell.result = code;
        fx.dialogs.boxes.clear();
        fx.dialogs.inputs = {"x"};
        v.mnuLyricsSearch.click();
        ASSERT_EQ(fx.dialogs.boxes.size(), 3u) << code;
        EXPECT_EQ(fx.dialogs.boxes[2].text, ShellErrorMessage(code));
        EXPECT_EQ(fx.dialogs.boxes[2].title, "Quavero");
        EXPECT_EQ(fx.dialogs.boxes[2].icon, MsgIcon::None);
    }
    // The loop compares with the function's own result, so one message is also checked against
    // fixed words.
    EXPECT_EQ(ShellErrorMessage(32), "DLL not found");

    // The call itself fails: its report, then "Unknown error".
    fx.shell.fail = true;
    fx.dialogs.boxes.clear();
    fx.dialogs.inputs = {"x"};
    v.mnuLyricsSearch.click();
    ASSERT_EQ(fx.dialogs.boxes.size(), 4u);
    // rfind from position 0 returns 0 only when the text starts with these words.
    EXPECT_EQ(fx.dialogs.boxes[2].text.rfind("Error Source: Shell", 0), 0u);
    EXPECT_EQ(fx.dialogs.boxes[3].text, "Unknown error");
}

TEST_F(LyricsTest, ASearchCancelledOrEmptyOpensNothing) {
    FrmLyrics& v = shown();
    // The first click stops at the question; the second passes it, as nothing is scripted, and
    // stops at the empty name. So the prompt for the name appears once, not twice.
    fx.dialogs.answers = {MsgResult::No};
    v.mnuLyricsSearch.click();
    fx.dialogs.inputs = {""};
    v.mnuLyricsSearch.click();
    EXPECT_TRUE(fx.shell.opened.empty());
    EXPECT_EQ(shownCount("Please enter the name of the song"), 1);
}

// ---- the editor ----------------------------------------------------------------------------

class LyricsEditorTest : public LyricsTest {
protected:
    // Opens a viewer first, because the editor is reached through the viewer's Edit command and
    // takes its text.
    FrmLyricsEdit& edit() {
        shown().mnuLyricsEdit.click();
        EXPECT_NE(editor(), nullptr);
        return *editor();
    }
    // Path of the expected button picture: style, "Savelyrics", state, ".gif". Style "bubbles"
    // with "_down" gives bubblesSavelyrics_down.gif.
    std::string save(const std::string& state) {
        return fx.picture(fx.state().ButtonStyle + "Savelyrics" + state + ".gif");
    }
    // The enabled flag and the picture are separate properties that must agree, so both are
    // checked.
    void expectSave(bool enabled) {
        EXPECT_EQ(editor()->imgSave.enabled(), enabled);
        EXPECT_EQ(editor()->imgSave.picture(), save(enabled ? "" : "_disabled"));
    }
    // 1 means unedited, as after opening or saving; 2 means there are unsaved edits.
    std::int16_t count() { return fx.state().LyricsChangeCount; }
};

TEST_F(LyricsEditorTest, OpensBesideTheMainWindowWithTheViewersText) {
    FrmLyrics& v = shown();
    // Noted before the editor opens, since the editor must take the viewer's height on the screen.
    const int viewerTop = v.top();
    FrmLyricsEdit& e = edit();
    EXPECT_EQ(e.caption(), "Lyrics Editor");
    EXPECT_EQ(e.top(), viewerTop);
    EXPECT_EQ(e.left(), m().left() + m().width());
    EXPECT_EQ(e.txtLyrics.text(), kText);
    EXPECT_TRUE(e.visible());
    EXPECT_FALSE(v.visible());
    EXPECT_EQ(count(), 1);
    expectSave(false);

    // Closing at once asks nothing and shows the viewer again.
    const auto boxes = fx.dialogs.boxes.size();
    EXPECT_TRUE(e.close());
    EXPECT_EQ(fx.dialogs.boxes.size(), boxes);
    EXPECT_EQ(editor(), nullptr);
    // The same viewer as before: opening the editor only hid it.
    ASSERT_EQ(viewer(), &v);
    EXPECT_TRUE(v.visible());
    EXPECT_EQ(v.txtLyrics.text(), kText);
    EXPECT_FALSE(m().mnuFileLyrics.enabled());
}

TEST_F(LyricsEditorTest, EditSaveAndCloseWritesTheFileAndHandsTheTextBack) {
    FrmLyricsEdit& e = edit();
    // The picture must not go down while the button is disabled.
    e.imgSave.mouseDown();  // disabled: nothing
    EXPECT_EQ(e.imgSave.picture(), save("_disabled"));

    e.txtLyrics.userEdit("New words\r\n");
    EXPECT_EQ(count(), 2);
    expectSave(true);
    e.imgSave.mouseDown();
    EXPECT_EQ(e.imgSave.picture(), save("_down"));
    e.imgSave.mouseUp();
    EXPECT_EQ(e.imgSave.picture(), save(""));

    fx.dialogs.answers = {MsgResult::No};
    e.imgSave.click();
    EXPECT_EQ(fx.dialogs.boxes.back().text, "Are you sure?");
    EXPECT_EQ(fx.dialogs.boxes.back().title, "Saving");
    EXPECT_EQ(fx.dialogs.boxes.back().icon, MsgIcon::Information);
    // A declined save leaves the file byte for byte, with its LF and its unended last line.
    EXPECT_EQ(fx.folder.read("song lyrics.txt"), "First line, \"quoted\"\nSecond line");
    expectSave(true);

    e.imgSave.click();
    // The editor's text with one more CR LF, as the writer adds it.
    EXPECT_EQ(fx.folder.read("song lyrics.txt"), "New words\r\n\r\n");
    EXPECT_EQ(fx.dialogs.boxes.back().text, "Lyrics Saved");
    EXPECT_EQ(fx.dialogs.boxes.back().buttons, MsgButtons::Ok);
    expectSave(false);
    EXPECT_EQ(count(), 1);

    const auto boxes = fx.dialogs.boxes.size();
    e.close();
    EXPECT_EQ(fx.dialogs.boxes.size(), boxes);
    ASSERT_NE(viewer(), nullptr);
    // One CR LF, where the file now ends in two: the text comes straight from the editor and is
    // not read again.
    EXPECT_EQ(viewer()->txtLyrics.text(), "New words\r\n");
    EXPECT_TRUE(viewer()->visible());
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(LyricsEditorTest, UnsavedEditsAskBeforeQuittingAndDroppingKeepsTheViewersText) {
    FrmLyricsEdit& e = edit();
    e.txtLyrics.userEdit(kText + "x");
    // Edits are counted and the texts are not compared, so getting back to the old words does not
    // make it clean.
    e.txtLyrics.userEdit(kText);  // typed and deleted: still edited
    expectSave(true);

    fx.dialogs.answers = {MsgResult::No};
    // close returns false when the user declines, and the editor stays open with its edits.
    EXPECT_FALSE(e.close());
    EXPECT_EQ(fx.dialogs.boxes.back().text,
              "You have not saved the lyrics you changed.  Do you wish to quit?");
    EXPECT_EQ(fx.dialogs.boxes.back().title, "Quit");
    EXPECT_EQ(fx.dialogs.boxes.back().icon, MsgIcon::Question);
    EXPECT_EQ(editor(), &e);
    EXPECT_TRUE(e.visible());
    // Two edits were made, yet the count is 2 and not 3: it stops there instead of climbing with
    // each change.
    EXPECT_EQ(count(), 2);

    e.txtLyrics.userEdit("dropped");
    fx.dialogs.answers = {MsgResult::Yes};
    EXPECT_TRUE(e.close());
    EXPECT_EQ(editor(), nullptr);
    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(viewer()->visible());
    // The dropped words reach neither the viewer nor, as checked below, the file.
    EXPECT_EQ(viewer()->txtLyrics.text(), kText);
    EXPECT_FALSE(m().mnuFileLyrics.enabled());
    EXPECT_EQ(fx.folder.read("song lyrics.txt"), "First line, \"quoted\"\nSecond line");
}

TEST_F(LyricsEditorTest, TheCountNeverOverflows) {
    FrmLyricsEdit& e = edit();
    // More edits than the 32767 a 16-bit count can hold. The text alternates, so every edit really
    // changes it.
    for (int i = 0; i < 33000; ++i) e.txtLyrics.userEdit(i % 2 ? "a" : "b");
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
    expectSave(true);
    fx.dialogs.answers = {MsgResult::No};
    EXPECT_FALSE(e.close());  // still counts as edited
}

TEST_F(LyricsEditorTest, ASaveThatFailsKeepsTheEditsUnsaved) {
    FrmLyricsEdit& e = edit();
    e.txtLyrics.userEdit("words");
    // With no path the write throws. The save must then report it and stop before it resets the
    // count or says it has saved.
    fx.state().LyricsFilePath.clear();  // as Close File leaves it
    e.imgSave.click();
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(shownCount("Lyrics Saved"), 0);
    expectSave(true);
    EXPECT_EQ(count(), 2);
}

TEST_F(LyricsEditorTest, SavingOverALinkedReadOnlyGroupFileKeepsLinkAndPermissions) {
    // The real file moves away and a link takes its old name, so the viewer and the editor work
    // through the link without knowing it.
    fs::rename(lyricsFile, fx.folder.file("real.txt"));
    // Owner only, mode 0600, so that a replacement made with wider default permissions would show.
    fs::permissions(fx.folder.file("real.txt"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(fx.folder.file("real.txt"), lyricsFile);
    FrmLyricsEdit& e = edit();
    e.txtLyrics.userEdit("linked");
    e.imgSave.click();
    EXPECT_TRUE(fs::is_symlink(lyricsFile));
    EXPECT_EQ(fx.folder.read("real.txt"), "linked\r\n");
    EXPECT_EQ(fs::status(fx.folder.file("real.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LyricsEditorTest, SavePicturesFollowTheButtonStyle) {
    // Set before the editor opens, because opening already loads the disabled picture of the
    // current style.
    fx.state().ButtonStyle = "bubbles";
    FrmLyricsEdit& e = edit();
    expectSave(false);
    e.txtLyrics.userEdit("x");
    EXPECT_EQ(e.imgSave.picture(), fx.picture("bubblesSavelyrics.gif"));

    // A missing picture: reported at the load that needs it; the state is already set.
    fs::remove(fx.picture("bubblesSavelyrics_down.gif"));
    e.imgSave.mouseDown();
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    // The load that failed leaves the earlier picture on the button.
    EXPECT_EQ(e.imgSave.picture(), fx.picture("bubblesSavelyrics.gif"));
}

// The viewer is closed by opening another track while the editor is open: closing the
// editor then brings up a viewer with its text.
TEST_F(LyricsEditorTest, ClosingTheEditorAfterTheViewerWentMakesANewViewer) {
    FrmLyricsEdit& e = edit();
    // Opening a track closes the viewer but leaves the editor alone.
    fx.open("/music/next.mp3");
    EXPECT_EQ(viewer(), nullptr);
    ASSERT_EQ(editor(), &e);
    e.close();
    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(viewer()->visible());
    // There is no old viewer to show again, so the new one gets its text from the editor.
    EXPECT_EQ(viewer()->txtLyrics.text(), kText);
    EXPECT_FALSE(m().mnuFileLyrics.enabled());
    // The viewer was made anew, but there was only ever one editor.
    EXPECT_EQ(windows.created["frmLyricsEdit"], 1);
}

}  // namespace
}  // namespace quavero::test
