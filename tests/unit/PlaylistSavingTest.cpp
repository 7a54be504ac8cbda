#include "support/Doubles.h"

#include "core/FileLimits.h"
#include "formats/PlaylistFile.h"
#include "playlist/PlaylistCommands.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;

// ---- many files at once --------------------------------------------------------------------

struct BatchCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> added;
};

// The paths of one request added together end as they would one by one: the list, its
// selection and the file's bytes the same, absent paths appended once each in their order,
// the selection on the last path's entry.
TEST(PlaylistSavingTest, ManyPathsAtOnceEndAsOneAtATime) {
    const BatchCase cases[] = {
            {"all new", {}, {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}},
            {"some there", {"/m/a.mp3", "/m/b.mp3"}, {"/m/c.mp3", "/m/a.mp3", "/m/d.mp3"}},
            {"the last already there", {"/m/a.mp3", "/m/b.mp3"}, {"/m/c.mp3", "/m/a.mp3"}},
            {"the same twice", {"/m/a.mp3"}, {"/m/b.mp3", "/m/b.mp3", "/m/c.mp3", "/m/b.mp3"}},
            {"all there", {"/m/a.mp3", "/m/b.mp3"}, {"/m/b.mp3", "/m/a.mp3"}},
            {"duplicates in the list", {"/m/a.mp3", "/m/b.mp3", "/m/a.mp3"}, {"/m/a.mp3"}},
            {"a line break among them", {"/m/a.mp3"}, {"/m/b.mp3", "/m/x\ny.mp3", "/m/c.mp3"}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture one, all;
        for (AppFixture* fx : {&one, &all}) {
            if (!c.before.empty()) fx->folder.write("playlist.dat", PlaylistBytes(c.before));
            fx->start();
        }
        for (const std::string& p : c.added) AddEntryIfAbsent(one.ctx(), p);
        AddEntriesIfAbsent(all.ctx(), c.added);
        EXPECT_EQ(all.main().lstPlaylist.items(), one.main().lstPlaylist.items());
        EXPECT_EQ(all.main().lstPlaylist.listIndex(), one.main().lstPlaylist.listIndex());
        EXPECT_EQ(all.folder.exists("playlist.dat"), one.folder.exists("playlist.dat"));
        EXPECT_EQ(all.folder.read("playlist.dat"), one.folder.read("playlist.dat"));
        EXPECT_EQ(all.dialogs.boxes.size(), one.dialogs.boxes.size());
    }
}

// ---- never past the read limit -------------------------------------------------------------

// A list whose playlist.dat would be exactly the read limit: every addition is refused with
// the reason, the list and the file unchanged; a request of several files says how many were
// not added.
TEST(PlaylistSavingTest, AnAdditionPastTheReadLimitIsRefused) {
    AppFixture fx;
    fx.folder.write("playlist.dat", "/m/a.mp3\r\n");
    fx.start();
    // Sixteen equal rows cost the list one row's room, and make a file of exactly the limit.
    const std::string row(kPlaylistFileLimit / 16 - 2, 'x');
    TextRows rows;
    for (int i = 0; i < 16; ++i) rows.push_back(row);
    ASSERT_EQ(PlaylistFileSize(rows), kPlaylistFileLimit);
    fx.main().lstPlaylist.setItems(std::move(rows));
    const std::string path = fx.folder.file("playlist.dat");
    const std::string refused =
            "Error Source: Quavero\r\nError Number: 27\r\nError Description: "
            "\r\nFile too large: " +
            path + " would be 10 bytes over the limit of " + std::to_string(kPlaylistFileLimit) +
            " bytes, so this file";

    fx.dialogs.willChoose("/m/b.mp3");
    fx.main().mnuPlaylistAdd.click();
    fx.state().AutoAddOnOpen = 1;
    fx.open("/m/c.mp3");
    fx.app().outside().openFiles({"/m/d.mp3", "/m/e.mp3", "/m/f.mp3", "/m/g.mp3"});
    const auto reports = fx.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 4u);  // the open of d.mp3's auto-add, then its others
    EXPECT_EQ(reports[0], refused + " was not added:\r\n/m/b.mp3");
    EXPECT_EQ(reports[1], refused + " was not added:\r\n/m/c.mp3");
    EXPECT_EQ(reports[2], refused + " was not added:\r\n/m/d.mp3");
    EXPECT_EQ(reports[3], refused + " and the 2 after it were not added:\r\n/m/e.mp3");
    EXPECT_EQ(fx.main().lstPlaylist.count(), 16);
    EXPECT_EQ(fx.folder.read("playlist.dat"), "/m/a.mp3\r\n");
}

// ---- long lists are saved off the window's thread -------------------------------------------

// More than the bytes a save makes at once.
std::vector<std::string> LongList() {
    std::vector<std::string> rows;
    for (std::size_t size = 0; size <= kSaveAtOnceSize; size += 60)
        rows.push_back("/home/user/Music/An Artist/An Album/" + std::to_string(rows.size()) +
                       " - A Title.mp3");
    return rows;
}

// Each change of a long list is written in order behind the command, the newest last; the end
// of the program waits for what was asked to be saved. A short list is still written within
// the command.
TEST(PlaylistSavingTest, ALongListIsWrittenBehindTheCommandAndTheEndWaitsForIt) {
    const std::vector<std::string> rows = LongList();
    AppFixture fx;
    fx.saveInBackground = true;
    fx.folder.write("playlist.dat", PlaylistBytes(rows));
    fx.start();
    std::vector<std::string> want = rows;
    for (int i = 0; i < 5; ++i) {
        want.push_back("/m/new " + std::to_string(i) + ".mp3");
        fx.dialogs.willChoose(want.back());
        fx.main().mnuPlaylistAdd.click();
        EXPECT_EQ(fx.main().lstPlaylist.listIndex(), static_cast<int>(want.size()) - 1);
    }
    fx.main().lstPlaylist.userSelect(0);
    fx.main().mnuPlaylistRemove.click();
    want.erase(want.begin());
    // Kept where the test can read it after the program has gone.
    TempDir after;
    fs::rename(fx.folder.file("playlist.dat"), after.file("playlist.dat"));
    fs::create_symlink(after.file("playlist.dat"), fx.folder.file("playlist.dat"));
    fx.main().lstPlaylist.userSelect(0);
    fx.main().mnuPlaylistRemove.click();
    want.erase(want.begin());
    fx.end();
    EXPECT_TRUE(after.read("playlist.dat") == PlaylistBytes(want));
    EXPECT_TRUE(fx.dialogs.errorReports().empty());

    AppFixture small;
    small.saveInBackground = true;
    small.start();
    small.dialogs.willChoose("/m/a.mp3");
    small.main().mnuPlaylistAdd.click();
    EXPECT_EQ(small.folder.read("playlist.dat"), "/m/a.mp3\r\n");
}

// A save behind the command that fails is reported as a failed save is, on the window's
// thread, and the old file stays whole.
TEST(PlaylistSavingTest, AFailedSaveBehindTheCommandShowsTheErrorReport) {
    const std::vector<std::string> rows = LongList();
    AppFixture fx;
    fx.saveInBackground = true;
    fx.folder.write("playlist.dat", PlaylistBytes(rows));
    fx.start();
    // A folder where the file was: no save can write it.
    TempDir aside;
    const std::string path = fx.folder.file("playlist.dat");
    fs::rename(path, aside.file("playlist.dat"));
    fs::create_directory(path);
    fx.dialogs.willChoose("/m/new.mp3");
    fx.main().mnuPlaylistAdd.click();
    fx.finishSaves();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(fx.dialogs.errorReports()[0],
              "Error Source: Quavero\r\nError Number: 75\r\nError Description: \r\n"
              "Path/File access error: " +
                      path + " is a folder, not a regular file");
    EXPECT_EQ(fx.main().lstPlaylist.count(), static_cast<int>(rows.size()) + 1);
    EXPECT_TRUE(fs::is_directory(path));
}

}  // namespace
}  // namespace quavero::test
