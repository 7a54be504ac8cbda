#include "support/Doubles.h"
#include "support/Faults.h"

#include "core/FileLimits.h"
#include "core/TextFile.h"
#include "core/UnreadFiles.h"
#include "formats/LyricsFile.h"
#include "formats/OptionsFile.h"
#include "formats/PlaylistFile.h"
#include "options/FrmOptions.h"
#include "playlist/PlaylistCommands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <map>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr uid_t kNobody = 65534;

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// The first bytes of a file, without reading a huge one whole.
std::string Head(const std::string& path, std::size_t n) {
    std::string out(n, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(out.data(), static_cast<std::streamsize>(n));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

const std::string kNote = " before anything is saved in its place.";

// ---- playlist.dat that start-up could not read ---------------------------------------------

// What playlist.dat is made into before the start, what the start-up report then says of it,
// and how to tell afterwards that the kept file is the very same, untouched.
struct Unread {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string number;
    std::function<std::string(const std::string& path)> words;
};

const Unread kUnread[] = {
        {"over the read limit",
         [](const std::string& p) {
             { std::ofstream(p, std::ios::binary) << "/music/old.mp3\r\n"; }
             fs::resize_file(p, kPlaylistFileLimit + 1);  // sparse: a size, no disk space
         },
         "27",
         [](const std::string& p) {
             return "File too large: " + p + " is 1 bytes over the limit of " +
                    std::to_string(kPlaylistFileLimit) + " bytes";
         }},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "75",
         [](const std::string& p) {
             return "Path/File access error: " + p + " is a FIFO (named pipe), not a regular file";
         }},
        {"a folder",
         [](const std::string& p) {
             fs::create_directory(p);
             std::ofstream(p + "/inside", std::ios::binary) << "kept too";
         },
         "75",
         [](const std::string& p) {
             return "Path/File access error: " + p + " is a folder, not a regular file";
         }},
};

std::string StartupReport(const std::string& number, const std::string& words,
                          const std::string& kept) {
    return "Error Source: Quavero\r\nError Number: " + number + "\r\nError Description: \r\n" +
           words + "\r\nIt is kept as " + kept + kNote;
}

// Add Item, the auto-add of an open and Remove Item after a start that could not read
// playlist.dat: the first save moves the old file aside, whole (the same inode, size and
// content), under the name the start-up report gave; the saves after it write playlist.dat
// alone. An earlier kept file is never replaced: with playlist.dat.unread already there, the
// next free name is used.
TEST(KeptFilesTest, APlaylistStartUpCouldNotReadOutlivesEverySave) {
    for (bool earlierKept : {false, true}) {
        for (const Unread& u : kUnread) {
            SCOPED_TRACE(std::string(u.what) + (earlierKept ? ", an earlier copy kept" : ""));
            AppFixture fx;
            const std::string path = fx.folder.file("playlist.dat");
            if (earlierKept) fx.folder.write("playlist.dat.unread", "an earlier kept list\r\n");
            const std::string kept = path + (earlierKept ? ".unread-2" : ".unread");
            u.make(path);
            const struct stat before = StatOf(path);
            fx.start();
            ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
            EXPECT_EQ(fx.dialogs.errorReports()[0], StartupReport(u.number, u.words(path), kept));
            EXPECT_EQ(fx.main().lstPlaylist.count(), 0);

            fx.dialogs.willChoose("/music/a.mp3");
            fx.main().mnuPlaylistAdd.click();
            fx.state().AutoAddOnOpen = 1;
            fx.open("/music/b.mp3");
            fx.main().lstPlaylist.userSelect(0);
            fx.main().mnuPlaylistRemove.click();

            EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
            EXPECT_EQ(fx.folder.read("playlist.dat"), "/music/b.mp3\r\n");
            const struct stat now = StatOf(kept);
            EXPECT_EQ(now.st_ino, before.st_ino);
            EXPECT_EQ(now.st_mode, before.st_mode);
            EXPECT_EQ(now.st_size, before.st_size);
            if (S_ISREG(now.st_mode)) {
                EXPECT_EQ(Head(kept, 16), "/music/old.mp3\r\n");
            }
            if (S_ISDIR(now.st_mode)) {
                EXPECT_EQ(fx.folder.read(kept + "/inside"), "kept too");
            }
            if (earlierKept) {
                EXPECT_EQ(fx.folder.read("playlist.dat.unread"), "an earlier kept list\r\n");
            }
            // Kept once, by the first save.
            EXPECT_FALSE(fx.folder.exists(earlierKept ? "playlist.dat.unread-3"
                                                      : "playlist.dat.unread-2"));
        }
    }
}

// A playlist.dat the user may not read: the same, as a user without root's rights.
TEST(KeptFilesTest, APlaylistTheUserMayNotReadIsKeptToo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    AppFixture fx;
    const std::string path = fx.folder.file("playlist.dat");
    fx.folder.write("playlist.dat", "/music/secret.mp3\r\n");
    ::chmod(path.c_str(), 0600);  // root's own
    ::chmod(fx.folder.path().c_str(), 0777);
    const int status = InChild([&] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kChildNotSetUp);
        fx.start();
        ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
        EXPECT_EQ(fx.dialogs.errorReports()[0],
                  StartupReport("13", "Permission denied: " + path, path + ".unread"));
        fx.dialogs.willChoose("/music/a.mp3");
        fx.main().mnuPlaylistAdd.click();
        EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(fx.folder.read("playlist.dat.unread"), "/music/secret.mp3\r\n");
    EXPECT_EQ(StatOf(path + ".unread").st_uid, 0u);
    EXPECT_EQ(fx.folder.read("playlist.dat"), "/music/a.mp3\r\n");
}

// Where the unread file cannot be moved aside, nothing is saved over it: the save fails and
// says why, and the file stays as it was.
TEST(KeptFilesTest, AnUnreadFileThatCannotBeMovedIsNotSavedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    AppFixture fx;
    const std::string path = fx.folder.file("playlist.dat");
    fx.folder.write("playlist.dat", "/music/secret.mp3\r\n");
    ::chmod(path.c_str(), 0602);  // others may write it, not read it
    fx.folder.write("options.dat", " 0 \r\n 0 \r\n 0 \r\n");
    ::chmod(fx.folder.path().c_str(), 0755);  // and may make nothing beside it
    const int status = InChild([&] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kChildNotSetUp);
        fx.start();
        fx.dialogs.willChoose("/music/a.mp3");
        fx.main().mnuPlaylistAdd.click();
        ASSERT_EQ(fx.dialogs.errorReports().size(), 2u);
        EXPECT_EQ(fx.dialogs.errorReports()[1],
                  "Error Source: Quavero\r\nError Number: 13\r\nError Description: \r\n"
                  "Permission denied: " +
                          path + "\r\nIt could not be kept as " + path +
                          ".unread, so nothing was saved over it.");
        EXPECT_EQ(fx.main().lstPlaylist.count(), 1);  // the change stays on screen
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(fx.folder.read("playlist.dat"), "/music/secret.mp3\r\n");
    EXPECT_FALSE(fx.folder.exists("playlist.dat.unread"));
}

// ---- options.dat and lyrics files ----------------------------------------------------------

class RecordingHost : public WindowHost {
public:
    void formCreated(Form& form) override { forms[form.name()] = &form; }
    void formDestroyed(Form& form) override { forms.erase(form.name()); }
    std::map<std::string, Form*> forms;
};

// options.dat as a folder: refused with one error, read or written; the Options window's
// close then keeps it aside, whole, and writes a new one.
TEST(KeptFilesTest, AnOptionsFileThatCouldNotBeReadIsKeptWhenTheOptionsAreSaved) {
    RecordingHost host;
    AppFixture fx;
    fx.host = &host;
    const std::string path = fx.folder.file("options.dat");
    fs::create_directory(path);
    fx.folder.write("options.dat/inside", "kept too");
    const std::string refused =
            "Error Source: Quavero\r\nError Number: 75\r\nError Description: \r\n"
            "Path/File access error: " +
            path + " is a folder, not a regular file";
    try {
        WriteFileAtomically(path, "x");
        ADD_FAILURE() << "a folder was written";
    } catch (const AppError& e) {
        EXPECT_EQ(ErrorReportText(e.source(), e.number(), e.description()), refused);
    }
    fx.start();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(fx.dialogs.errorReports()[0],
              refused + "\r\nIt is kept as " + path + ".unread" + kNote);
    fx.main().mnuToolsOpOptions.click();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 2u);  // the window's own read
    auto* w = static_cast<FrmOptions*>(host.forms.at("frmOptions"));
    w->chkAuto.userClick();
    w->cmdSave.click();
    EXPECT_EQ(fx.dialogs.errorReports().size(), 2u);
    EXPECT_EQ(fx.folder.read("options.dat"), " 1 \r\n 0 \r\n 0 \r\n");
    EXPECT_EQ(fx.folder.read("options.dat.unread/inside"), "kept too");
    EXPECT_TRUE(fx.engine.autoStart());
}

// A lyrics file that could not be read is never saved over: the one write that can reach it,
// an export under its name, moves it aside first.
TEST(KeptFilesTest, ALyricsFileThatCouldNotBeReadIsKeptBeforeAnExportReplacesIt) {
    TempDir dir;
    const std::string path = dir.file("song.txt");
    dir.write("song.txt", "words\r\n");
    fs::resize_file(path, kLyricsFileLimit + 1);
    UnreadFiles unread;
    try {
        ReadLyricsFile(path, nullptr, &unread);
        ADD_FAILURE() << "read past the limit";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description(), "File too large: " + path + " is 1 bytes over the limit of " +
                                           std::to_string(kLyricsFileLimit) +
                                           " bytes\r\nIt is kept as " + path + ".unread" + kNote);
    }
    WriteLyricsFile(path, "new words", TextEncoding::Utf8, &unread);
    EXPECT_EQ(dir.read("song.txt"), "new words\r\n");
    EXPECT_EQ(fs::file_size(path + ".unread"), kLyricsFileLimit + 1);
    EXPECT_EQ(Head(path + ".unread", 7), "words\r\n");
    // Read, it is an ordinary file again: the next save writes over it.
    EXPECT_EQ(ReadLyricsFile(path, nullptr, &unread), "new words\r\n");
    WriteLyricsFile(path, "newer", TextEncoding::Utf8, &unread);
    EXPECT_FALSE(dir.exists("song.txt.unread-2"));
}

}  // namespace
}  // namespace quavero::test
