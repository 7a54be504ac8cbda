/*
 * Saves over an existing file and checks which leftover temporaries go: those with the saved
 * file's name and a six-character ending, not another file's.
 */
#include "support/Doubles.h"

#include "core/TextFile.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

TEST(WriteFileAtomically, ASuccessfulSaveClearsTheTemporariesOfKilledSaves) {
    TempDir dir;
    dir.write("x.dat", "old");
    dir.write("x.dat.saving-Ab3dEf", "half");          // a killed save of x.dat
    dir.write("y.dat.saving-Ab3dEf", "other file's");  // not ours to clear
    // Its ending has seven characters instead of six, so it must be left alone.
    dir.write("x.dat.saving-notours", "other name");
    WriteFileAtomically(dir.file("x.dat"), "new\r\n");
    EXPECT_EQ(dir.read("x.dat"), "new\r\n");
    EXPECT_FALSE(dir.exists("x.dat.saving-Ab3dEf"));
    EXPECT_TRUE(dir.exists("y.dat.saving-Ab3dEf"));
    EXPECT_TRUE(dir.exists("x.dat.saving-notours"));
}

}  // namespace
}  // namespace quavero::test
