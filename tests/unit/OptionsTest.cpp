/*
 * Checks the options file of three lines, the two ways of reading a line (as a 16-bit number or as
 * text), and the Options window that edits the flags. The window tests put options.dat in the
 * fixture's folder, start the program, open the window through its menu and find it again in a
 * host that records live forms. The last tests pin when each flag takes effect: auto play at
 * start-up and on closing the window, auto add only on closing it, and the lyrics question from
 * the file at each open.
 */
#include "support/Doubles.h"

#include "formats/OptionsFile.h"
#include "options/FrmOptions.h"

#include <gtest/gtest.h>

#include <map>

namespace quavero::test {
namespace {

// --- The file and its readers ----------------------------------------------------------------

TEST(OptionsFile, EachFlagIsASpaceTheDigitASpaceAndCrLf) {
    EXPECT_EQ(OptionsFileBytes({true, true, true}),
              std::string("\x20\x31\x20\x0D\x0A\x20\x31\x20\x0D\x0A\x20\x31\x20\x0D\x0A", 15));
    // An empty initialiser means all three flags off, which is also what a first run leaves on
    // disk.
    EXPECT_EQ(OptionsFileBytes({}), " 0 \r\n 0 \r\n 0 \r\n");
    EXPECT_EQ(OptionsFileBytes({true, false, true}), " 1 \r\n 0 \r\n 1 \r\n");
}

struct IntegerCase {
    const char* line;
    std::int16_t value;
};

class IntegerItemTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerItemTest, Reads) { EXPECT_EQ(IntegerItem(GetParam().line), GetParam().value); }

// Reading stops where the number does: "1,0" ends at the comma, and "0 1" gives 0 because digits
// are not joined across a space. Text without a number, and an empty line, count as 0 without an
// error. The last two cases are the limits of the 16-bit result.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerItemTest,
                         ::testing::Values(IntegerCase{" 1 ", 1}, IntegerCase{"", 0},
                                           IntegerCase{"   ", 0}, IntegerCase{"2", 2},
                                           IntegerCase{"  -7", -7}, IntegerCase{"1,0", 1},
                                           IntegerCase{"0 1", 0}, IntegerCase{"yes", 0},
                                           IntegerCase{"32767", 32767},
                                           IntegerCase{"-32768", -32768}));

TEST(IntegerItem, ANumberBeyondSixteenBitsOverflows) {
    // The first two values are one step outside the range. The last fits no 64-bit integer either,
    // so overflow has to be noticed even when a wider type could not hold the number.
    for (const char* line : {"32768", "-32769", "99999999999999999999999"}) {
        try {
            IntegerItem(line);
            // Reached only when nothing was thrown; without it a silent wrap-around would pass.
            ADD_FAILURE() << line;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), 6) << line;
            EXPECT_EQ(e.description(), "Overflow");
        }
    }
}

// Inner spaces stay and only the outer ones go. In " , y" the comma comes first after the skipped
// space, so the item is empty. "10" must stay whole, since auto play compares the text and not a
// leading digit.
TEST(TextItem, SkipsLeadingSpacesEndsAtACommaDropsTrailingSpaces) {
    const std::map<std::string, std::string> cases{{" 1 ", "1"},  {"", ""},     {"  a b  ", "a b"},
                                                   {"x, y", "x"}, {" , y", ""}, {"10", "10"}};
    for (const auto& [line, item] : cases) EXPECT_EQ(TextItem(line), item) << line;
}

// --- The window ------------------------------------------------------------------------------

// Records the windows the program builds, as the toolkit would.
class RecordingHost : public WindowHost {
public:
    // Keyed by form name, so a second form of the same name would replace the first. The pointers
    // are not owned; formDestroyed drops each one, which lets a test see that a window is gone.
    void formCreated(Form& form) override { forms[form.name()] = &form; }
    void formDestroyed(Form& form) override { forms.erase(form.name()); }
    std::map<std::string, Form*> forms;
};

// The captions are spelled out here so that a change of wording in the window fails the tests.
constexpr const char* kAutoOn = "The music will start playing automatically when you open it.";
constexpr const char* kAutoOff = "You must press Play to start the music playing.";
constexpr const char* kLyricsOn =
        "Quavero will automatically ask you for lyrics when opening a file.";
constexpr const char* kLyricsOff = "You must manually open lyrics from the menu.";
constexpr const char* kAddOn = "Tracks will automatically be added to the playlist upon opening.";
constexpr const char* kAddOff = "You must manually add the track to the playlist.";

class OptionsWindowTest : public ::testing::Test {
protected:
    // Runs before the test body, so the host is in place before start() builds any window.
    void SetUp() override { fx.host = &host; }
    // The file has to be written before fx.start(), because start-up already reads line one. With
    // nullptr no file is written, as on a first run.
    void start(const char* options = nullptr) {
        if (options) fx.folder.write("options.dat", options);
        fx.start();
    }
    FrmOptions* window() {
        // The cast relies on this name belonging to FrmOptions alone.
        auto it = host.forms.find("frmOptions");
        return it == host.forms.end() ? nullptr : static_cast<FrmOptions*>(it->second);
    }
    FrmOptions& open() {
        fx.main().mnuToolsOpOptions.click();
        FrmOptions* w = window();
        // Throws because GoogleTest's fatal assertions need a function returning void, and this
        // one returns a reference.
        if (!w) throw std::runtime_error("no Options window");
        return *w;
    }
    void expectBoxes(FrmOptions& w, bool autoPlay, bool lyrics, bool add) {
        EXPECT_EQ(w.chkAuto.checked(), autoPlay);
        EXPECT_EQ(w.chkLyrics.checked(), lyrics);
        EXPECT_EQ(w.chkPlaylist.checked(), add);
        EXPECT_EQ(w.lbl1Descrip.caption(), autoPlay ? kAutoOn : kAutoOff);
        EXPECT_EQ(w.lbl2Descrip.caption(), lyrics ? kLyricsOn : kLyricsOff);
        EXPECT_EQ(w.lbl3Descrip.caption(), add ? kAddOn : kAddOff);
        // A screen reader reads each label with its box.
        EXPECT_EQ(w.chkAuto.accessibleDescription(), w.lbl1Descrip.caption());
        EXPECT_EQ(w.chkLyrics.accessibleDescription(), w.lbl2Descrip.caption());
        EXPECT_EQ(w.chkPlaylist.accessibleDescription(), w.lbl3Descrip.caption());
    }
    std::string options() { return fx.folder.read("options.dat"); }

    // Declared before fx so that it is destroyed after it: forms that go away with the fixture can
    // still report to the host.
    RecordingHost host;
    AppFixture fx;
};

TEST_F(OptionsWindowTest, FirstRunShowsThreeClearedBoxesWithoutAnyError) {
    start();
    FrmOptions& w = open();
    expectBoxes(w, false, false, false);
    EXPECT_TRUE(w.visible());
    EXPECT_EQ(w.caption(), "Options");
    EXPECT_FALSE(w.minButton);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(OptionsWindowTest, IsCentredOnTheScreen) {
    start();
    FrmOptions& w = open();
    // Within a unit: the halves are rounded.
    EXPECT_NEAR(w.left(), (fx.screen.width - w.width()) / 2.0, 1.0);
    EXPECT_NEAR(w.top(), (fx.screen.height - w.height()) / 2.0, 1.0);
}

TEST_F(OptionsWindowTest, OnlyTheValueOneTicksABox) {
    // All three lines are valid numbers, so 2 and -1 leave their boxes clear without an error
    // report.
    start(" 1 \r\n 2 \r\n-1\r\n");
    expectBoxes(open(), true, false, false);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

struct BadFileCase {
    const char* name;
    const char* bytes;  // nullptr: no file
    // The boxes expected to be ticked. The third has no field because in no case does reading get
    // past line three.
    bool autoPlay, lyrics;
    int number;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class OptionsBadFileTest : public OptionsWindowTest,
                           public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(OptionsBadFileTest, IsReportedAndTheWindowOpensWithTheLinesRead) {
    // Start-up gets a good file, and it is spoiled only afterwards, so the single report comes
    // from opening the window.
    start(" 1 \r\n 1 \r\n 1 \r\n");
    if (GetParam().bytes) fx.folder.write("options.dat", GetParam().bytes);
    else std::filesystem::remove(fx.folder.file("options.dat"));
    FrmOptions& w = open();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_NE(
            fx.dialogs.errorReports()[0].find("Error Number: " + std::to_string(GetParam().number)),
            std::string::npos);
    EXPECT_TRUE(w.visible());
    expectBoxes(w, GetParam().autoPlay, GetParam().lyrics, false);
}

// Lines read before the error keep their effect. In HugeNumber line one ticks its box, 123456
// overflows on line two, and the 1 on line three is never used. In TwoLinesNoLineEnd the last line
// counts without its CR LF, and the error comes from asking for a third.
INSTANTIATE_TEST_SUITE_P(
        Cases, OptionsBadFileTest,
        ::testing::Values(BadFileCase{"Missing", nullptr, false, false, 2},
                          BadFileCase{"Empty", "", false, false, 62},
                          BadFileCase{"OneLine", " 1 \r\n", true, false, 62},
                          BadFileCase{"TwoLinesNoLineEnd", "1\r\n1", true, true, 62},
                          BadFileCase{"HugeNumber", " 1 \r\n 123456 \r\n 1 \r\n", true, false, 6}),
        [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsWindowTest, LinesOfTextReadAsZero) {
    // The third line ticks its box because the number at its start is read and the words after it
    // are ignored.
    start("yes\r\nplease ask\r\n1 and more\r\n");
    expectBoxes(open(), false, false, true);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(OptionsWindowTest, ClickingABoxChangesItsTextButSavesNothing) {
    start();
    FrmOptions& w = open();
    w.chkLyrics.userClick();
    expectBoxes(w, false, true, false);
    w.chkLyrics.userClick();
    w.chkAuto.userClick();
    w.chkPlaylist.userClick();
    expectBoxes(w, true, false, true);
    EXPECT_EQ(options(), " 0 \r\n 0 \r\n 0 \r\n");
    EXPECT_FALSE(fx.engine.autoStart());
    EXPECT_EQ(fx.state().AutoAddOnOpen, 0);
}

class OptionsCloseTest : public OptionsWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OptionsCloseTest, SavesAndTakesEffect) {
    start();
    FrmOptions& w = open();
    for (CheckBox* b : {&w.chkAuto, &w.chkLyrics, &w.chkPlaylist}) b->userClick();
    if (GetParam()) {
        EXPECT_EQ(w.cmdSave.caption(), "Save and Close");
        w.cmdSave.click();
    } else {
        w.close();  // the title bar's close button
    }
    // The form is destroyed by now, so w must not be used from here on.
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(options(), " 1 \r\n 1 \r\n 1 \r\n");
    EXPECT_TRUE(fx.engine.autoStart());
    EXPECT_EQ(fx.state().AutoAddOnOpen, 1);
    // The next file from the dialog plays at once and is added to the playlist.
    fx.open("/m/a.mp3");
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    EXPECT_EQ(fx.main().lstPlaylist.items(), std::vector<std::string>{"/m/a.mp3"});
}

INSTANTIATE_TEST_SUITE_P(EitherWay, OptionsCloseTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "SaveAndClose" : "TitleBar");
                         });

TEST_F(OptionsWindowTest, AFailedSaveIsReportedTheWindowClosesAndNothingTakesEffect) {
    start();
    FrmOptions& w = open();
    w.chkAuto.userClick();
    w.chkPlaylist.userClick();
    {
        // The disk is full for this block only. The old file must survive the failed save, as the
        // check of its bytes below shows.
        FullDisk full;
        w.close();
    }
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(options(), " 0 \r\n 0 \r\n 0 \r\n");
    EXPECT_FALSE(fx.engine.autoStart());
    EXPECT_EQ(fx.state().AutoAddOnOpen, 0);
}

TEST_F(OptionsWindowTest, AnOpenWindowIsBroughtForwardAndNotReloaded) {
    start();
    FrmOptions& w = open();
    int activations = 0;
    // Set after the first opening, so only the activation from the second one is counted.
    w.setListener([&](Prop p, int) { activations += p == Prop::Activate; });
    w.chkAuto.userClick();
    // Differs from the boxes on screen in every line: a reload would show 0, 1, 1 in place of 1,
    // 0, 0.
    fx.folder.write("options.dat", " 0 \r\n 1 \r\n 1 \r\n");
    FrmOptions& again = open();
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(activations, 1);
    expectBoxes(w, true, false, false);
}

TEST_F(OptionsWindowTest, SetDefaultsIsNotAvailable) {
    start();
    fx.main().mnuToolsOpDefaults.click();
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.dialogs.boxes[0],
              (ScriptedDialogs::Box{"Not Avaliable", "Quavero", MsgButtons::Ok, MsgIcon::None}));
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(options(), " 0 \r\n 0 \r\n 0 \r\n");
}

// --- When each flag is read ------------------------------------------------------------------

struct FirstLineCase {
    const char* line;
    bool autoStart;
};

class AutoPlayAtStartUpTest : public OptionsWindowTest,
                              public ::testing::WithParamInterface<FirstLineCase> {};

TEST_P(AutoPlayAtStartUpTest, IsReadFromLineOneAsText) {
    // The engine first gets the opposite value, so the cases that expect false also prove that
    // start-up sets it.
    fx.engine.setAutoStart(!GetParam().autoStart);
    start((std::string(GetParam().line) + " 0 \r\n 0 \r\n").c_str());
    EXPECT_EQ(fx.engine.autoStart(), GetParam().autoStart);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

// The item must be exactly "1". "1,0" passes because the comma ends it, while "01" and "1 1" fail,
// although read as numbers they would give 1.
INSTANTIATE_TEST_SUITE_P(
        Cases, AutoPlayAtStartUpTest,
        ::testing::Values(FirstLineCase{" 1 \r\n", true}, FirstLineCase{"1,0\r\n", true},
                          FirstLineCase{" 0 \r\n", false}, FirstLineCase{"\r\n", false},
                          FirstLineCase{" 01 \r\n", false}, FirstLineCase{"1 1\r\n", false}));

TEST_F(OptionsWindowTest, AutoAddWaitsForTheWindowToCloseInEachRun) {
    start(" 0 \r\n 0 \r\n 1 \r\n");
    EXPECT_EQ(fx.state().AutoAddOnOpen, 0);
    fx.open("/m/a.mp3");
    EXPECT_EQ(fx.main().lstPlaylist.count(), 0);
    FrmOptions& w = open();
    expectBoxes(w, false, false, true);
    // No box was changed; closing alone puts the saved flag into effect, so only the file opened
    // afterwards joins the list.
    w.close();
    fx.open("/m/b.mp3");
    EXPECT_EQ(fx.main().lstPlaylist.items(), std::vector<std::string>{"/m/b.mp3"});
}

TEST_F(OptionsWindowTest, AskForLyricsIsReadFromTheFileAtEveryOpen) {
    start();
    int asked = 0;
    // Stands in for the real question, so the test can count how often it would be asked.
    fx.ctx().links.PromptForLyrics = [&] { ++asked; };
    fx.open("/m/a.mp3");
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(fx.main().mnuFileLyrics.enabled());

    FrmOptions& w = open();
    w.chkLyrics.userClick();
    // Unsaved boxes are not in effect.
    fx.open("/m/b.mp3");
    EXPECT_EQ(asked, 0);
    w.close();
    fx.open("/m/c.mp3");
    EXPECT_EQ(asked, 1);

    fx.folder.write("options.dat", " 0 \r\n 2 \r\n 0 \r\n");  // 2 still asks
    fx.open("/m/d.mp3");
    EXPECT_EQ(asked, 2);
    // The same 2 leaves the box clear, since the window ticks it for 1 alone while opening a file
    // asks here for 2 as well.
    EXPECT_FALSE(open().chkLyrics.checked());
}

}  // namespace
}  // namespace quavero::test
