/*
 * Pins down two helpers on path text: CheckPathName, run over a table of paths at and just past
 * each limit, and BoundedText, which shortens a text to a number of bytes. A table row holds
 * either no words, so the call must not throw, or a fragment that the thrown AppError's
 * description must contain.
 */
#include "core/AppError.h"
#include "core/PathName.h"

#include <gtest/gtest.h>

#include <string>

namespace quavero {
namespace {

// Gives names * (each + 1) bytes, the slash included: Long(15, 255) is 3840, and a slash and 254
// more make 4095, while Long(16, 255) is 4096 with no single name over 255. An `each` of 0 would
// wrap around in each - 1.
std::string Long(std::size_t names, std::size_t each) {
    std::string path;
    for (std::size_t i = 0; i < names; ++i) path += "/" + std::string(each - 1, 'a') + "b";
    return path;
}

// What the check says of a path: nothing for a name the system takes, else error 52 with
// words that name the fault.
TEST(PathName, RefusesOnlyWhatNoSystemCallTakes) {
    const struct {
        const char* what;
        // A std::string, so that the NUL rows keep what follows the NUL; their explicit length
        // counts it, as 11 + 1 + 4 = 16, and the position reported counts from one.
        std::string path;
        const char* words;  // nullptr: taken
    } cases[] = {
            {"plain", "/m/tone.wav", nullptr},
            {"bytes that are no UTF-8", "/m/\xFF\xFE.wav", nullptr},
            {"empty", "", "the path is empty, and every file's path has at least one byte"},
            {"4095 bytes", Long(15, 255) + "/" + std::string(254, 'c'), nullptr},
            {"a name of 255 bytes", "/m/" + std::string(255, 'n'), nullptr},
            {"a NUL", std::string("/m/tone.wav\0.txt", 16),
             "no file's path holds a NUL byte, and this one does at byte 12 of 16:\r\n"
             "/m/tone.wav\\0.txt"},
            {"a NUL at the end", std::string("/m/a.wav\0", 9), "at byte 9 of 9"},
            {"4096 bytes", Long(16, 255),
             "the path is 4096 bytes long, and the system takes paths of at most 4095 bytes"},
            {"60 MB", std::string(60u << 20, '/'), "the path is 62914560 bytes long"},
            {"a name of 256 bytes", "/m/" + std::string(256, 'n') + "/x.wav",
             "a name in the path is 256 bytes long, and the system takes names of at most "
             "255 bytes"},
            {"a last name of 256 bytes", std::string(256, 'n'), "a name in the path is 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.words) {
            EXPECT_NO_THROW(CheckPathName(c.path));
            continue;
        }
        try {
            CheckPathName(c.path);
            // Reached only if nothing was thrown; it doesn't end the test, so the remaining rows
            // still run.
            ADD_FAILURE() << "taken";
        } catch (const AppError& e) {
            EXPECT_EQ(e.source(), "Quavero");
            EXPECT_EQ(e.number(), 52);
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix.
            EXPECT_EQ(e.description().rfind("Bad file name or number: ", 0), 0u);
            EXPECT_NE(e.description().find(c.words), std::string::npos) << e.description();
            // The report quotes the path's beginning only, so it fits a box.
            EXPECT_LE(e.description().size(), 512u + 200u);
        }
    }
}

TEST(PathName, ABoundedTextIsCutBeforeACharacterAndSaysSo) {
    EXPECT_EQ(BoundedText("abc", 3), "abc");
    // The bound covers the text kept, not the three-byte ellipsis added after it: 3 + 3 bytes
    // here.
    EXPECT_EQ(BoundedText("abcd", 3), "abc\xE2\x80\xA6");
    // "é" is two bytes; cut through it, it goes whole.
    EXPECT_EQ(BoundedText("ab\xC3\xA9z", 3), "ab\xE2\x80\xA6");
    // Bytes that form no UTF-8 character are cut exactly at the bound.
    EXPECT_EQ(BoundedText("\xFF\xFE\xFD", 2), "\xFF\xFE\xE2\x80\xA6");
}

}  // namespace
}  // namespace quavero
