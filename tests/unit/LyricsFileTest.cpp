/*
 * Checks reading and writing lyrics files in a temporary folder that each test makes for itself.
 * Reading gives every line a CR LF end, whatever ends the file had, while writing adds one CR LF
 * and leaves the text as it is, so reading a file and writing it back adds an empty line. The
 * later tests cover failures, which must come out as AppError, and replacing a file that already
 * exists.
 */
#include "support/Doubles.h"

#include "formats/LyricsFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <filesystem>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Input and expected result; std::string rather than a C string, so that a NUL byte in a row is
// kept.
struct Row {
    std::string bytes;
    std::string text;
};

TEST(LyricsFileTest, ReadRebuildsEveryLineWithCrLf) {
    const Row rows[] = {
            {"", ""},
            {"one line", "one line\r\n"},
            {"a\r\nb\r\n", "a\r\nb\r\n"},
            {"a\nb", "a\r\nb\r\n"},          // LF ends, last line without one
            {"a\rb\r", "a\r\nb\r\n"},        // lone CRs
            {"a\r\r\nb", "a\r\n\r\nb\r\n"},  // CR, then CR LF: an empty line
            {"\n\n", "\r\n\r\n"},
            {"a\r\n\r\n\r\nb", "a\r\n\r\n\r\nb\r\n"},  // empty lines stay
            {"  \"Hey\", Jude, \"don't\"  \n", "  \"Hey\", Jude, \"don't\"  \r\n"},
            {"nul\0inside\n"s, "nul\0inside\r\n"s},
            {"caf\xe9 \x80\x81\n", "caf\u00e9 \u20ac\u0081\r\n"},  // not UTF-8: Windows-1252
            {"caf\u00e9 \u2028\n", "caf\u00e9 \u2028\r\n"},        // UTF-8 as it is
    };
    TempDir dir;
    for (const Row& r : rows) {
        dir.write("in.txt", r.bytes);
        EXPECT_EQ(ReadLyricsFile(dir.file("in.txt")), r.text) << testing::PrintToString(r.bytes);
    }
}

TEST(LyricsFileTest, WriteIsTheTextAndOneCrLf) {
    const Row rows[] = {
            {"", "\r\n"},           {"a", "a\r\n"}, {"a\r\nb\r\n", "a\r\nb\r\n\r\n"},
            {"a\nb", "a\nb\r\n"},  // the text's own line ends go out unchanged
            {"x\0y"s, "x\0y\r\n"s},
    };
    TempDir dir;
    for (const Row& r : rows) {
        WriteLyricsFile(dir.file("out.txt"), r.bytes);
        EXPECT_EQ(dir.read("out.txt"), r.text) << testing::PrintToString(r.bytes);
    }
}

TEST(LyricsFileTest, UnreadableOrUnwritablePathsThrow) {
    TempDir dir;
    EXPECT_THROW(ReadLyricsFile(dir.file("missing.txt")), AppError);
    EXPECT_THROW(ReadLyricsFile(dir.path()), AppError);
    EXPECT_THROW(WriteLyricsFile("", "x"), AppError);
    EXPECT_THROW(WriteLyricsFile(dir.file("no/such/folder/x.doc"), "x"), AppError);
    // A regular file used as a folder in the path.
    dir.write("plain", "");
    EXPECT_THROW(WriteLyricsFile(dir.file("plain") + "/x.doc", "x"), AppError);
}

TEST(LyricsFileTest, ReplacingKeepsPermissionsAndWritesThroughALink) {
    TempDir dir;
    dir.write("song.txt", "old\r\n");
    ::chmod(dir.file("song.txt").c_str(), 0640);
    fs::create_symlink(dir.file("song.txt"), dir.file("link.txt"));
    WriteLyricsFile(dir.file("link.txt"), "new");
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(dir.read("song.txt"), "new\r\n");
    // Mode 0640 from above must survive the replacement; the mask leaves out the set-id and sticky
    // bits.
    EXPECT_EQ(fs::status(dir.file("song.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the song and its link: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);
}

// A write the system cuts short (here: the file-size limit) leaves the old file whole and
// nothing beside it.
TEST(LyricsFileTest, AnInterruptedWriteLeavesTheOldFile) {
    TempDir dir;
    dir.write("song.txt", "the old lyrics\r\n");
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with an
    // error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, so it can be raised again below. Eight bytes are far fewer than
    // the 4096 to be written.
    small.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(WriteLyricsFile(dir.file("song.txt"), std::string(4096, 'x')), AppError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(dir.read("song.txt"), "the old lyrics\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace quavero::test
