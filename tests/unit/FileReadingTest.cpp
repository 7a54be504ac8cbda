#include "support/Doubles.h"

#include "core/FileLimits.h"
#include "core/TextFile.h"
#include "options/FrmOptions.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <filesystem>
#include <functional>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;

// What the file is made into, and what the report then says of it.
struct OddFile {
    const char* what;
    std::function<void(const std::string& path, std::size_t limit)> make;
    // The description's words after the path; empty: the file is read, no report.
    std::function<std::string(std::size_t limit)> words;
};

const OddFile kOddFiles[] = {
        {"a FIFO", [](const std::string& p, std::size_t) { ::mkfifo(p.c_str(), 0644); },
         [](std::size_t) { return " is a FIFO (named pipe), not a regular file"; }},
        {"a link to /dev/zero",
         [](const std::string& p, std::size_t) { fs::create_symlink("/dev/zero", p); },
         [](std::size_t) { return " is a character device, not a regular file"; }},
        {"a folder", [](const std::string& p, std::size_t) { fs::create_directory(p); },
         [](std::size_t) { return " is a folder, not a regular file"; }},
        {"a socket",
         [](const std::string& p, std::size_t) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             p.copy(addr.sun_path, sizeof addr.sun_path - 1);
             ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
             ::close(s);
         },
         [](std::size_t) { return " is a socket, not a regular file"; }},
        {"one byte over the limit",
         [](const std::string& p, std::size_t limit) {
             // Sparse: no disk space, only a size.
             { std::ofstream(p, std::ios::binary) << " 1 \r\n 1 \r\n 1 \r\n"; }
             fs::resize_file(p, limit + 1);
         },
         [](std::size_t limit) {
             return " is 1 bytes over the limit of " + std::to_string(limit) + " bytes";
         }},
};

// A file the program also writes is kept aside before a save replaces it, and the report
// says where.
std::string Report(const OddFile& odd, const std::string& path, std::size_t limit, bool saved) {
    const bool tooLarge = odd.words(limit).find("over the limit") != std::string::npos;
    return std::string("Error Source: Quavero\r\nError Number: ") + (tooLarge ? "27" : "75") +
           "\r\nError Description: \r\n" +
           (tooLarge ? "File too large: " : "Path/File access error: ") + path + odd.words(limit) +
           (saved ? "\r\nIt is kept as " + path + ".unread before anything is saved in its place."
                  : "");
}

// Each of the program's files, made odd in each way, through the handler that reads it: the
// report names the path and what it is, at once, and the window goes on working.
struct Reader {
    const char* name;
    const char* file;
    std::size_t limit;
    // Runs the handler that reads the file (after `prepare` has made it odd).
    std::function<void(AppFixture&, const std::function<void()>& prepare)> run;
    // A file the program writes as well as reads (not a picture).
    bool saved = true;
};

void OpenOptionsWindow(AppFixture& fx) { fx.main().mnuToolsOpOptions.click(); }

const Reader kReaders[] = {
        {"start-up", "options.dat", kOptionsFileLimit,
         [](AppFixture& fx, auto& prepare) {
             prepare();
             fx.start();
         }},
        {"start-up", "playlist.dat", kPlaylistFileLimit,
         [](AppFixture& fx, auto& prepare) {
             prepare();
             fx.start();
         }},
        {"Open File", "options.dat", kOptionsFileLimit,
         [](AppFixture& fx, auto& prepare) {
             fx.start();
             prepare();
             fx.open("/music/a.mp3");
         }},
        {"the Options window", "options.dat", kOptionsFileLimit,
         [](AppFixture& fx, auto& prepare) {
             fx.start();
             prepare();
             OpenOptionsWindow(fx);
         }},
        {"Open Lyrics", "song.txt", kLyricsFileLimit,
         [](AppFixture& fx, auto& prepare) {
             fx.start();
             fx.dialogs.answers = {MsgResult::No};
             fx.open("/music/a.mp3");
             prepare();
             fx.dialogs.answers = {MsgResult::Yes};
             fx.dialogs.willChoose(fx.folder.file("song.txt"));
             fx.main().mnuFileLyrics.click();
         }},
        {"a button picture", "standardPlay.gif", kPictureFileLimit,
         [](AppFixture& fx, auto& prepare) {
             fx.start();
             prepare();
             fx.open("/music/a.mp3");
         },
         false},
        {"a scheme preview", "schemePlain.bmp", kPictureFileLimit,
         [](AppFixture& fx, auto& prepare) {
             fx.start();
             prepare();
             fx.main().mnuViewColorDBox.click();
         },
         false},
};

TEST(FileReadingTest, OddFilesAreRefusedAtOnceWithWhatTheyAreAndTheWindowGoesOn) {
    for (const Reader& r : kReaders) {
        for (const OddFile& odd : kOddFiles) {
            SCOPED_TRACE(std::string(r.file) + " read by " + r.name + " as " + odd.what);
            AppFixture fx;
            fx.folder.write("song.txt", "words\r\n");
            fx.folder.write("playlist.dat", "/music/a.mp3\r\n");
            const std::string path = fx.folder.file(r.file);
            r.run(fx, [&] {
                fs::remove(path);
                odd.make(path, r.limit);
            });
            const auto reports = fx.dialogs.errorReports();
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports[0], Report(odd, path, r.limit, r.saved));
            // The main window still answers its commands.
            const std::size_t boxes = fx.dialogs.boxes.size();
            fx.main().mnuPlaylistRemove.click();
            ASSERT_EQ(fx.dialogs.boxes.size(), boxes + 1);
            EXPECT_EQ(fx.dialogs.boxes.back().text, "Please select an item first");
        }
    }
}

// The same handlers with ordinary files report nothing.
TEST(FileReadingTest, RegularFilesAreReadWithoutAReport) {
    for (const Reader& r : kReaders) {
        SCOPED_TRACE(std::string(r.file) + " read by " + r.name);
        AppFixture fx;
        fx.folder.write("song.txt", "words\r\n");
        fx.folder.write("playlist.dat", "/music/a.mp3\r\n");
        fx.folder.write("options.dat", " 0 \r\n 0 \r\n 0 \r\n");
        r.run(fx, [] {});
        EXPECT_TRUE(fx.dialogs.errorReports().empty());
    }
}

// A file at its limit is read whole; one that grows past it while being read is refused.
TEST(FileReadingTest, TheLimitHoldsForFilesThatReportNoSize) {
    TempDir dir;
    dir.write("at.dat", std::string(100, 'x'));
    EXPECT_EQ(ReadWholeFile(dir.file("at.dat"), 100).size(), 100u);
    // /proc files say they are empty and are not.
    EXPECT_EQ(ReadWholeFile("/proc/self/status", 1 << 20).substr(0, 5), "Name:");
    try {
        ReadWholeFile("/proc/self/status", 16);
        ADD_FAILURE() << "read past the limit";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description(),
                  "File too large: /proc/self/status is over the limit of 16 bytes");
    }
}

}  // namespace
}  // namespace quavero::test
