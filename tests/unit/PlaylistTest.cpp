/*
 * Pins how playlist.dat is parsed and written back, and how the running program keeps its list,
 * selection, Back and Next buttons and file in step. The file cases call the parser, the piecewise
 * reader and the serializer directly. The other tests go through one fixture that writes the file,
 * starts the program, drives its menus, list and buttons with scripted dialogs, and reads back the
 * list, the disk, the dialogs and the engine double's recorded calls. The file has to be written
 * before the start, because the start-up load reads it. The step and button suites extend that
 * fixture with tables of cases.
 */
#include "support/Doubles.h"

#include "formats/PlaylistFile.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

// --- The file ---------------------------------------------------------------------------

struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> entries;
    std::string savedAgain;  // the bytes a save of those entries writes
};
// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name instead
// of a dump of the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class PlaylistFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(PlaylistFileTest, LoadsEntriesAndSavesTheirBytes) {
    const FileCase& c = GetParam();
    EXPECT_EQ(ParsePlaylist(c.bytes), c.entries);
    // Saving is checked from the entries and not from the bytes read, since a save normalises:
    // each entry gets CR LF, so A CR LF B without a final line end comes back with one.
    EXPECT_EQ(PlaylistBytes(c.entries), c.savedAgain);
    // Read in pieces, as start-up reads the file, the pieces may end anywhere: inside a line,
    // between CR and LF, on a line end.
    if (c.bytes.size() > 64) return;
    // The bound is inclusive, so the six bytes A CR LF B CR LF are cut at 0 to 6, and the first
    // and last cuts leave one piece empty. Cut 2 puts the CR in one piece and its LF in the next,
    // which must still end a single line.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
        // Pieces add up inside one reader until finish() gives the entries, so each cut needs a
        // new one.
        PlaylistReader reader;
        reader.take(std::string_view(c.bytes).substr(0, cut));
        reader.take(std::string_view(c.bytes).substr(cut));
        EXPECT_EQ(reader.finish(), c.entries) << "cut at " << cut;
    }
    // Here every boundary falls between two pieces at once, so the reader can never see a CR and
    // its LF together and has to remember the CR from one call to the next.
    PlaylistReader bytewise;
    for (char b : c.bytes) bytewise.take(std::string_view(&b, 1));
    EXPECT_EQ(bytewise.finish(), c.entries) << "byte by byte";
}

// A line of 1,048,576 characters. It is far over the 64 bytes at which the piecewise checks stop,
// so its case covers only the whole parse and the save.
const std::string kLongLine(1 << 20, 'x');

// CR LF, a lone LF and a lone CR each end one line, so A LF CR B CR CR is four entries: A, an
// empty one, B and another empty one. Spaces are dropped at the ends of a line but a tab is kept,
// as the entry of byte 1 and a tab shows. The lambda turns each case's name into part of the
// test's name, so the names must be unique and made only of characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
        Cases, PlaylistFileTest,
        ::testing::Values(
                FileCase{"Empty", "", {}, ""},
                FileCase{"TwoLines", "A\r\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
                FileCase{"CommaBelongsToTheEntry",
                         "C:\\Music\\Artist, The - Song.mp3\r\n",
                         {"C:\\Music\\Artist, The - Song.mp3"},
                         "C:\\Music\\Artist, The - Song.mp3\r\n"},
                FileCase{"SpacesAtTheEndsAreDropped",
                         "  /a b/c.mp3  \r\n",
                         {"/a b/c.mp3"},
                         "/a b/c.mp3\r\n"},
                FileCase{"EmptyLineIsAnEmptyEntry",
                         "A\r\n\r\nB\r\n",
                         {"A", "", "B"},
                         "A\r\n\r\nB\r\n"},
                FileCase{"NoFinalLineEnd", "A\r\nB", {"A", "B"}, "A\r\nB\r\n"},
                FileCase{"NoLineEndAtAll", "/only/one.mp3", {"/only/one.mp3"}, "/only/one.mp3\r\n"},
                FileCase{"LoneLfAndCr", "A\nB\rC\r\n", {"A", "B", "C"}, "A\r\nB\r\nC\r\n"},
                FileCase{"LfThenCrEndTwoLines",
                         "A\n\rB\r\r",
                         {"A", "", "B", ""},
                         "A\r\n\r\nB\r\n\r\n"},
                FileCase{"BytesThatAreNotText",
                         "\xff\xfe\x80/caf\xe9.mp3\r\n\x01\t\r\n",
                         {"\xff\xfe\x80/caf\xe9.mp3", "\x01\t"},
                         "\xff\xfe\x80/caf\xe9.mp3\r\n\x01\t\r\n"},
                FileCase{"VeryLongLine", kLongLine + "\r\n", {kLongLine}, kLongLine + "\r\n"}),
        [](const auto& info) { return std::string(info.param.name); });

// A path with a CR or an LF in it would read back as two entries, so either one alone makes it
// unfit. Commas and spaces are fine because a line holds one whole path.
TEST(PlaylistFile, OnlyPathsWithoutLineBreaksFitOnALine) {
    EXPECT_TRUE(FitsOnOneLine("/music/a, b.mp3"));
    EXPECT_FALSE(FitsOnOneLine("/music/a\nb.mp3"));
    EXPECT_FALSE(FitsOnOneLine("/music/a\rb.mp3"));
}

// --- The playlist in the running program -----------------------------------------------------

class PlaylistTest : public ::testing::Test {
protected:
    // A null pointer leaves playlist.dat absent, which is a different case from an empty file.
    void start(const std::string* playlistBytes = nullptr) {
        if (playlistBytes) fx.folder.write("playlist.dat", *playlistBytes);
        fx.start();
    }
    FrmMain& f() { return fx.main(); }
    ListBox& list() { return f().lstPlaylist; }
    std::string file() { return fx.folder.read("playlist.dat"); }
    // The files the engine was given since the mark.
    std::vector<std::string> loadsSince(std::size_t mark) {
        std::vector<std::string> out;
        // A load is recorded as FileName= followed by the path. rfind from position 0 matches only
        // at the start of the call, and substr(9) cuts off those nine characters, so
        // FileName=/m/b.mp3 gives /m/b.mp3.
        for (std::size_t i = mark; i < fx.engine.calls.size(); ++i)
            if (fx.engine.calls[i].rfind("FileName=", 0) == 0)
                out.push_back(fx.engine.calls[i].substr(9));
        return out;
    }
    void startWith(const std::string& bytes) { start(&bytes); }

    // GoogleTest makes a new fixture object for each test, so every test starts from its own
    // AppFixture.
    AppFixture fx;
};

TEST_F(PlaylistTest, StartUpLoadsEveryLineWithNoSelection) {
    startWith("/m/a.mp3\r\n/m/b.mp3\r\n");
    EXPECT_EQ(list().items(), (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
    // An index of -1 means that no row is selected.
    EXPECT_EQ(list().listIndex(), -1);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

// Neither the start nor a cancelled Add Item may create the file; it appears with the first entry
// that is saved.
TEST_F(PlaylistTest, MissingFileGivesAnEmptyListAndCreatesNone) {
    start();
    EXPECT_EQ(list().count(), 0);
    EXPECT_FALSE(fx.folder.exists("playlist.dat"));
    fx.dialogs.willChoose("");  // Add Item, cancelled
    f().mnuPlaylistAdd.click();
    EXPECT_FALSE(fx.folder.exists("playlist.dat"));
    fx.dialogs.willChoose("/m/a.mp3");
    f().mnuPlaylistAdd.click();
    EXPECT_EQ(file(), "/m/a.mp3\r\n");
}

// Left unloaded, the list would be wiped by the next save.
TEST_F(PlaylistTest, UnreadableOptionsStillLetThePlaylistLoad) {
    fx.folder.write("options.dat", "");
    startWith("/m/a.mp3\r\n");
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_NE(fx.dialogs.errorReports()[0].find("Error Number: 62"), std::string::npos);
    EXPECT_EQ(list().items(), std::vector<std::string>{"/m/a.mp3"});
    // A save writes the whole list, so finding a.mp3 still in the file afterwards proves that it
    // was loaded before this add.
    fx.dialogs.willChoose("/m/b.mp3");
    f().mnuPlaylistAdd.click();
    EXPECT_EQ(file(), "/m/a.mp3\r\n/m/b.mp3\r\n");
}

TEST_F(PlaylistTest, ALongPlaylistLoadsInOneResetAndSavesWhole) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "/music/track " + std::to_string(i) + ".mp3\r\n";
    fx.folder.write("playlist.dat", bytes);
    int resets = 0, others = 0;
    fx.start();  // count what a second load announces
    // Whole-list resets are counted apart from everything else, so a load that appended row by row
    // would show up in others.
    f().lstPlaylist.setListener([&](Prop p, int) { (p == Prop::ItemsReset ? resets : others)++; });
    f().lstPlaylist.clear();
    // Drops whatever reset clear() announced, so that the count below belongs to the load alone.
    // others is not zeroed, so clear() must not announce anything but a reset either.
    resets = 0;
    fx.ctx().links.LoadPlaylist();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(list().count(), 100000);
    EXPECT_EQ(list().item(99999), "/music/track 99999.mp3");
    fx.dialogs.willChoose("/music/new.mp3");
    f().mnuPlaylistAdd.click();
    // Compared whole: a failure message of 100,000 lines would bury the result.
    EXPECT_TRUE(file() == bytes + "/music/new.mp3\r\n");
}

// Add Item differs here from Add Current Track and the auto-add, which select an entry that is
// already there instead of appending a second one.
TEST_F(PlaylistTest, AddItemAppendsEvenADuplicateAndSelectsIt) {
    startWith("/m/a.mp3\r\n/m/b.mp3\r\n");
    fx.dialogs.willChoose("/m/a.mp3");
    f().mnuPlaylistAdd.click();
    EXPECT_EQ(fx.dialogs.dialogsShown.back(), "open:Select Media File");
    EXPECT_EQ(file(), "/m/a.mp3\r\n/m/b.mp3\r\n/m/a.mp3\r\n");
    EXPECT_EQ(list().listIndex(), 2);
    // A cancelled dialog afterwards adds nothing, although the dialog still offers the name.
    fx.dialogs.willChoose("");
    f().mnuPlaylistAdd.click();
    EXPECT_EQ(fx.dialogs.offeredNames.back(), "/m/a.mp3");
    EXPECT_EQ(list().count(), 3);
    EXPECT_EQ(file(), "/m/a.mp3\r\n/m/b.mp3\r\n/m/a.mp3\r\n");
}

TEST_F(PlaylistTest, PathsWithLineBreaksAreRefusedAndNothingIsWritten) {
    const std::string before = " /m/a.mp3 \r\n";  // a save would drop the spaces
    startWith(before);
    const std::string bad = "/m/two\nlines.mp3";
    fx.dialogs.willChoose(bad);
    f().mnuPlaylistAdd.click();
    fx.open(bad);
    f().mnuPlaylistCurrent.click();
    fx.state().AutoAddOnOpen = 1;
    fx.open(bad);
    // One box each from Add Item, Add Current Track and the auto-add. The first open of the bad
    // path shows none because auto-add is still off at that point.
    ASSERT_EQ(fx.dialogs.boxes.size(), 3u);
    for (const auto& box : fx.dialogs.boxes) {
        EXPECT_NE(box.text.find("line break"), std::string::npos) << box.text;
        EXPECT_EQ(box.title, "Playlist Functions");
    }
    EXPECT_EQ(list().items(), std::vector<std::string>{"/m/a.mp3"});
    EXPECT_EQ(file(), before);
    // The auto-add's refusal does not stop the open.
    EXPECT_TRUE(f().mnuPlayRepeat.enabled());
}

TEST_F(PlaylistTest, AddCurrentTrack) {
    // The space after a.mp3 is a marker. Loading drops it from the entry, so it stays in the file
    // only as long as nothing has been saved.
    const std::string before = "/m/a.mp3 \r\n/m/b.mp3\r\n";
    startWith(before);
    f().mnuPlaylistCurrent.click();
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.dialogs.boxes[0], (ScriptedDialogs::Box{"No Track Playing", "Playlist Functions",
                                                         MsgButtons::Ok, MsgIcon::Information}));

    fx.open("/m/b.mp3");  // already there: selected, nothing written
    f().mnuPlaylistCurrent.click();
    EXPECT_EQ(list().listIndex(), 1);
    EXPECT_EQ(list().count(), 2);
    EXPECT_EQ(file(), before);

    fx.open("/m/A.mp3");  // equality is case-sensitive
    f().mnuPlaylistCurrent.click();
    // The marker space is gone, which shows that this add rewrote the whole file and did not just
    // append a line.
    EXPECT_EQ(file(), "/m/a.mp3\r\n/m/b.mp3\r\n/m/A.mp3\r\n");
    EXPECT_EQ(list().listIndex(), 2);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(PlaylistTest, AutoAddAddsOnlyFromTheDialogWhenSwitchedOn) {
    startWith("/m/a.mp3\r\n");
    fx.open("/m/b.mp3");
    EXPECT_EQ(list().count(), 1);  // every run starts with auto-add off
    fx.state().AutoAddOnOpen = 1;
    fx.open("/m/b.mp3");
    EXPECT_EQ(file(), "/m/a.mp3\r\n/m/b.mp3\r\n");
    EXPECT_EQ(list().listIndex(), 1);
    // A path already in the list is only selected: the selection moves to row 0 and the count
    // stays at 2.
    fx.open("/m/a.mp3");
    EXPECT_EQ(list().listIndex(), 0);
    EXPECT_EQ(list().count(), 2);
    list().dblClick();  // from the playlist: never added
    EXPECT_EQ(list().count(), 2);
}

TEST_F(PlaylistTest, RemoveItem) {
    startWith("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n");
    f().mnuPlaylistRemove.click();
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.dialogs.boxes[0].text, "Please select an item first");
    EXPECT_EQ(fx.dialogs.boxes[0].title, "Quavero");
    EXPECT_EQ(fx.dialogs.boxes[0].icon, MsgIcon::None);

    fx.open("/m/b.mp3");
    // The track is stopped but still the open file, and removing its row is refused all the same:
    // the refusal does not depend on playback running.
    f().mnuPlayStop.click();
    list().userSelect(1);
    f().mnuPlaylistRemove.click();
    EXPECT_EQ(fx.dialogs.boxes.back().text, "Cannot remove currently playing track");
    EXPECT_EQ(list().count(), 3);

    // Row 0 is not the open file, so it goes. The two rows left are saved and the selection is
    // cleared instead of moving to a neighbour.
    list().userSelect(0);
    f().mnuPlaylistRemove.click();
    EXPECT_EQ(file(), "/m/b.mp3\r\n/m/c.mp3\r\n");
    EXPECT_EQ(list().items(), (std::vector<std::string>{"/m/b.mp3", "/m/c.mp3"}));
    EXPECT_EQ(list().listIndex(), -1);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(PlaylistTest, FailedSaveKeepsTheChangeOnScreenAndTheOldFileWhole) {
    const std::string before = "/m/a.mp3\r\n/m/b.mp3\r\n";
    startWith(before);
    {
        // Both commands run while this object is alive, and both of their saves fail. The second
        // still works on the list as the first left it, so the screen ends with b and c while the
        // disk keeps a and b.
        FullDisk full;
        fx.dialogs.willChoose("/m/c.mp3");
        f().mnuPlaylistAdd.click();
        list().userSelect(0);
        f().mnuPlaylistRemove.click();
    }
    ASSERT_EQ(fx.dialogs.errorReports().size(), 2u);
    EXPECT_NE(fx.dialogs.errorReports()[0].find("Error Source: Quavero"), std::string::npos);
    EXPECT_EQ(list().items(), (std::vector<std::string>{"/m/b.mp3", "/m/c.mp3"}));
    EXPECT_EQ(file(), before);
    // A failed save must not leave a file with .saving- in its name behind in the folder.
    for (const auto& e : std::filesystem::directory_iterator(fx.folder.path()))
        EXPECT_EQ(e.path().filename().string().find(".saving-"), std::string::npos);
}

TEST_F(PlaylistTest, DoubleClickPlaysTheSelectedEntryWithoutTheDialog) {
    startWith("/m/a.mp3\r\n/m/b.mp3\r\n");
    list().dblClick();  // nothing selected
    EXPECT_TRUE(loadsSince(0).empty());
    list().userSelect(1);
    // Taken just before the click, so that only the calls it causes are compared.
    std::size_t mark = fx.engine.calls.size();
    list().dblClick();
    EXPECT_EQ(loadsSince(mark), std::vector<std::string>{"/m/b.mp3"});
    EXPECT_EQ(fx.engine.calls.back(), "Play");
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    EXPECT_TRUE(fx.dialogs.dialogsShown.empty());
    // The flag has to be down again after the play. The next test covers the same need after a
    // failed load, where a later Open File must show its dialog.
    EXPECT_FALSE(f().OpenFromPlaylist);
    EXPECT_EQ(fx.state().MediaFilePath, "/m/b.mp3");
}

TEST_F(PlaylistTest, AnEntryWhoseFileIsGoneShowsTheEngineErrorAndChangesNothing) {
    startWith("/m/gone.mp3\r\n/m/b.mp3\r\n");
    // The failed load plays the part of the missing file. The report names GStreamer as its
    // source, so the error is the engine's and does not come from a check made by the playlist.
    fx.engine.failLoad = true;
    list().userSelect(0);
    list().dblClick();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_NE(fx.dialogs.errorReports()[0].find("Error Source: GStreamer"), std::string::npos);
    EXPECT_EQ(list().items(), (std::vector<std::string>{"/m/gone.mp3", "/m/b.mp3"}));
    EXPECT_EQ(file(), "/m/gone.mp3\r\n/m/b.mp3\r\n");
    // The next Open File asks again instead of replaying the gone entry.
    fx.engine.failLoad = false;
    fx.open("/m/b.mp3");
    // The double click showed no dialog, so the single one recorded belongs to this open.
    EXPECT_EQ(fx.dialogs.dialogsShown.size(), 1u);
    EXPECT_EQ(fx.state().MediaFilePath, "/m/b.mp3");
}

// --- Back and Next ---------------------------------------------------------------------------

struct StepCase {
    const char* name;
    std::vector<std::string> entries;
    // Opened before the step. It need not be among the entries, as the cases that are not in the
    // list rely on.
    std::string open;
    bool next;
    // The row selected after the click, or -1 for none. It is checked for failing steps too,
    // because they also move the selection.
    int selectedAfter;
    std::string played;  // empty: nothing opened
    bool fails;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// PlaylistTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PlaylistStepTest : public PlaylistTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PlaylistStepTest, StepsFromTheOpenFilesEntry) {
    const StepCase& c = GetParam();
    std::string bytes;
    for (const auto& e : c.entries) bytes += e + "\r\n";
    startWith(bytes);
    fx.open(c.open);
    f().mnuPlayPlay.click();
    fx.runEvents();  // the playing report enables the buttons
    // The selection is not where the steps start from; with none, both buttons stay enabled.
    list().userSelect(-1);
    // Taken after the open, whose own load would otherwise be counted as the step's.
    const std::size_t mark = fx.engine.calls.size();
    (c.next ? f().cmdNext : f().cmdBack).click();
    EXPECT_EQ(list().listIndex(), c.selectedAfter);
    EXPECT_EQ(loadsSince(mark),
              c.played.empty() ? std::vector<std::string>{} : std::vector{c.played});
    const auto reports = fx.dialogs.errorReports();
    EXPECT_EQ(reports.size(), c.fails ? 1u : 0u);
    // EXPECT_EQ does not end the test, so the emptiness check keeps reports[0] from being read
    // when the expected report did not come.
    if (c.fails && !reports.empty()) {
        EXPECT_EQ(reports[0],
                  "Error Source: Quavero\r\nError Number: 380\r\n"
                  "Error Description: \r\nInvalid property value");
    }
}

const std::vector<std::string> kABC{"/m/a", "/m/b", "/m/c"};

// Back from row 0 ends on -1, which is simply no selection, so nothing plays and nothing is
// reported; Next from row 2 has no row 3 to go to and gives the error. An open file that is not in
// the list fails with either button and leaves the last row selected. With the entries a, b, a and
// a open, Next plays b at row 1, because the step counts from the first match.
INSTANTIATE_TEST_SUITE_P(
        Cases, PlaylistStepTest,
        ::testing::Values(StepCase{"BackFromTheMiddle", kABC, "/m/b", false, 0, "/m/a", false},
                          StepCase{"BackAtTheFirstClearsTheSelection", kABC, "/m/a", false, -1, "",
                                   false},
                          StepCase{"NextFromTheMiddle", kABC, "/m/b", true, 2, "/m/c", false},
                          StepCase{"NextFromTheFirst", kABC, "/m/a", true, 1, "/m/b", false},
                          StepCase{"NextAtTheLastFails", kABC, "/m/c", true, 2, "", true},
                          StepCase{"BackNotInTheListFails", kABC, "/m/x", false, 2, "", true},
                          StepCase{"NextNotInTheListFails", kABC, "/m/x", true, 2, "", true},
                          StepCase{"EqualityIsCaseSensitive", kABC, "/m/B", true, 2, "", true},
                          StepCase{"DuplicatesStepFromTheFirst",
                                   {"/m/a", "/m/b", "/m/a"},
                                   "/m/a",
                                   true,
                                   1,
                                   "/m/b",
                                   false},
                          StepCase{"ACommaInThePath",
                                   {"/m/x, y", "/m/z"},
                                   "/m/z",
                                   false,
                                   0,
                                   "/m/x, y",
                                   false}),
        [](const auto& info) { return std::string(info.param.name); });

// --- The buttons' enabled state --------------------------------------------------------------

struct ButtonCase {
    std::int32_t state;
    int count;
    int selected;
    bool back, next;
};

class PlaylistButtonTest : public PlaylistTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PlaylistButtonTest, FollowThePlayStateAndTheSelection) {
    const ButtonCase& c = GetParam();
    start();
    std::vector<std::string> entries;
    for (int i = 0; i < c.count; ++i) entries.push_back("/m/" + std::to_string(i));
    // Filled directly, without a playlist.dat, as only the row count and the selection matter to
    // the buttons.
    list().setItems(entries);
    list().setListIndex(c.selected);
    // Switched off before the state changes, so that the engine's reports do not set the buttons
    // and the timer's tick is what is tested.
    fx.engine.deliverEvents = false;
    fx.engine.setState(c.state);
    // Start from the opposite of what is expected, so each tick must set both.
    f().cmdBack.setEnabled(!c.back);
    f().cmdNext.setEnabled(!c.next);
    f().tmrPlaylistBtn.tick();
    EXPECT_EQ(f().cmdBack.enabled(), c.back);
    EXPECT_EQ(f().cmdNext.enabled(), c.next);
}

// Both buttons are off unless the engine is playing or paused and the list has more than one
// entry. Then Back is off only on the first row and Next only on the last: of three rows, row 0
// gives Next alone, row 1 both, row 2 Back alone. With nothing selected both are on.
INSTANTIATE_TEST_SUITE_P(Cases, PlaylistButtonTest,
                         ::testing::Values(ButtonCase{MediaEngine::kPlaying, 0, -1, false, false},
                                           ButtonCase{MediaEngine::kPlaying, 1, 0, false, false},
                                           ButtonCase{MediaEngine::kPlaying, 1, -1, false, false},
                                           ButtonCase{MediaEngine::kPlaying, 3, -1, true, true},
                                           ButtonCase{MediaEngine::kPlaying, 3, 0, false, true},
                                           ButtonCase{MediaEngine::kPlaying, 3, 1, true, true},
                                           ButtonCase{MediaEngine::kPlaying, 3, 2, true, false},
                                           ButtonCase{MediaEngine::kPaused, 2, 1, true, false},
                                           ButtonCase{MediaEngine::kStopped, 3, 1, false, false},
                                           ButtonCase{MediaEngine::kTransitioning, 3, 1, false,
                                                      false},
                                           ButtonCase{MediaEngine::kClosed, 3, 1, false, false}));

TEST_F(PlaylistTest, AfterAnAddWhilePlayingOnlyBackIsEnabled) {
    startWith("/m/a.mp3\r\n");
    fx.open("/m/b.mp3");
    f().mnuPlayPlay.click();
    // Appends b.mp3 and selects it as row 1 of 2, so Back has row 0 to go to and Next has nothing
    // after it.
    f().mnuPlaylistCurrent.click();
    f().tmrPlaylistBtn.tick();
    EXPECT_TRUE(f().cmdBack.enabled());
    EXPECT_FALSE(f().cmdNext.enabled());
}

}  // namespace
}  // namespace quavero::test
