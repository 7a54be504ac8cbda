// The pictures the media controls show: which embedded pictures count as whole, how the
// cache folder keeps them (once, private, within its bounds, never through a link), and the
// cover pictures beside a file.

#include "support/Doubles.h"

#include "core/TextFile.h"
#include "media/CoverArt.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// Takes ints because a list of char would reject 0xFF as a narrowing conversion where char is
// signed. Appending byte by byte also keeps the zero bytes, at which a plain string literal turned
// into a string would end.
Bytes B(std::initializer_list<int> bytes) {
    Bytes b;
    for (int c : bytes) b += static_cast<char>(c);
    return b;
}

// A JPEG's structure: SOI, an APP0 segment, a scan whose data holds a stuffed 0xFF and a
// restart marker, and EOI; progressive pictures add a table and a second scan.
Bytes Jpeg(bool progressive = false) {
    // The length field counts its own two bytes but not the marker: 0x0006 is those two plus the
    // four letters of JFIF.
    const Bytes app0 = B({0xFF, 0xE0, 0x00, 0x06}) + "JFIF";
    // The scan header is 0x0004 long and ends after 0x02, so the data starts at 0x12. FF 00 and FF
    // D3 inside it do not end the scan, and a reader that stops at any 0xFF would misjudge this
    // picture.
    const Bytes scan =
            B({0xFF, 0xDA, 0x00, 0x04, 0x01, 0x02, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD3, 0x56});
    Bytes b = B({0xFF, 0xD8}) + app0 + scan;
    // The table comes straight after the first scan's data, so a reader has to go back to reading
    // segments there instead of expecting EOI.
    if (progressive) b += B({0xFF, 0xC4, 0x00, 0x03, 0x00}) + scan;
    return b + B({0xFF, 0xD9});
}

Bytes Asset(const char* name) {
    return ReadWholeFile(std::string(QUAVERO_ASSET_DIR) + "/" + name, 1 << 20);
}

// Each row gives bytes and the extension expected for them, with nullptr for a refusal. The plain
// JPEG is 25 bytes long: its first 20 stop inside the scan data, its first 5 inside the APP0
// length. The 0x7F00 segment claims 32512 bytes where three are left. The PNG loses its last 12
// bytes, the size of the closing IEND chunk.
TEST(CoverArt, OnlyWholePicturesAreTakenByWhatTheirBytesAre) {
    const Bytes png = Asset("builtin/quavero-48.png");
    const Bytes gif = Asset("standardPlay.gif");
    const Bytes bmp = Asset("schemeBW.bmp");
    struct Row {
        const char* name;
        Bytes bytes;
        const char* extension;
    };
    for (const Row& r :
         {Row{"jpeg", Jpeg(), "jpg"}, Row{"progressive jpeg", Jpeg(true), "jpg"},
          Row{"jpeg with bytes after its end", Jpeg() + "pad", "jpg"},
          Row{"jpeg cut before its end", Jpeg().substr(0, 20), nullptr},
          Row{"jpeg cut in a segment", Jpeg().substr(0, 5), nullptr},
          Row{"jpeg whose segment runs past the end", B({0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0x00, 0x00}),
              nullptr},
          Row{"png", png, "png"}, Row{"png cut off", png.substr(0, png.size() - 12), nullptr},
          Row{"gif", gif, "gif"}, Row{"bmp", bmp, "bmp"}, Row{"text", "not a picture", nullptr},
          Row{"nothing", "", nullptr}}) {
        SCOPED_TRACE(r.name);
        const char* got = WholePictureExtension(r.bytes);
        // A refusal is turned into "none" because a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(got ? std::string(got) : "none", r.extension ? r.extension : "none");
    }
}

// Parentheses matter here: with braces, 64 would be taken as a character and the string would have
// two characters, not 64.
const Bytes kHashA(64, 'a'), kHashB(64, 'b');

// Writes i as the last two hex digits of a 64-digit name, so Hash(19) ends in 13 and Hash(99) in
// 63. Holds for 0 to 255; a larger i would index past the digits.
std::string Hash(int i) {
    Bytes h(64, '0');
    h[62] = "0123456789abcdef"[i / 16];
    h[63] = "0123456789abcdef"[i % 16];
    return h;
}

// Sets access and modification time alike, in whole seconds. A failed assertion here leaves only
// this helper, and the calling test runs on.
void SetAge(const std::string& path, int secondsAgo) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - secondsAgo;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(CoverArt, APictureIsWrittenOnceIntoAPrivateFolderAndMarkedUsedAgain) {
    TempDir home;
    // Neither cache nor quavero exists yet, so KeepPicture has to make both levels.
    const std::string folder = home.file("cache/quavero");
    const Bytes picture = Jpeg();
    const std::string path = KeepPicture(folder, kHashA, "jpg", picture);
    EXPECT_EQ(path, folder + "/" + kHashA + ".jpg");
    EXPECT_EQ(ReadWholeFile(path, 1 << 20), picture);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "the folder is the user's alone";
    ASSERT_EQ(::stat(home.file("cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "and so is the one made above it";
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const ino_t inode = st.st_ino;

    // Two hours back, so that the fresh time expected below can only come from the second call.
    SetAge(path, 7200);
    EXPECT_EQ(KeepPicture(folder, kHashA, "jpg", picture), path);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << "not written again";
    EXPECT_GT(st.st_mtime, ::time(nullptr) - 60) << "marked as used now";
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), kHashA + ".jpg");
    // One entry also means that no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A file of that name with other bytes (cut short by a crash of an old writer) is
    // replaced.
    std::ofstream(path, std::ios::binary) << "cut";
    // The name alone must not count as a hit: the file now holds 3 bytes instead of 25.
    EXPECT_EQ(KeepPicture(folder, kHashA, "jpg", picture), path);
    EXPECT_EQ(ReadWholeFile(path, 1 << 20), picture);
}

TEST(CoverArt, TheFolderKeepsTheMostRecentlyUsedPicturesWithinItsBounds) {
    TempDir home;
    const std::string folder = home.file("quavero");
    // By count: the least recently used go first.
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(KeepPicture(folder, Hash(i), "png", "x"), "");
        // A higher i is more recent: Hash(0) is 1000 seconds old, Hash(19) 981. Without this,
        // files written within the same moment would have no dependable order.
        SetAge(folder + "/" + Hash(i) + ".png", 1000 - i);
    }
    home.write("quavero/notes.txt", "the user's own");
    home.write("quavero/" + kHashA + ".png.1.part", "left by a write an hour ago");
    SetAge(home.file("quavero/" + kHashA + ".png.1.part"), 3700);
    home.write("quavero/" + kHashB + ".png.2.part", "a write under way");
    ASSERT_NE(KeepPicture(folder, Hash(99), "png", "x"), "");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    std::set<std::string> expected{"notes.txt", kHashB + ".png.2.part", Hash(99) + ".png"};
    // Hash(5) to Hash(19) are 15 pictures, 16 with Hash(99). The user's notes and the fresh .part
    // file stay without taking a picture's place.
    for (int i = 5; i < 20; ++i) expected.insert(Hash(i) + ".png");
    EXPECT_EQ(names, expected);

    // By size: 12 MiB pictures, of which two fit in the bound beside the one given.
    TempDir other;
    const std::string big = other.file("q");
    const Bytes twelve(std::size_t{12} << 20, 'p');
    // Three pictures are far below the limit by count, so only their size, 36 MiB together, can
    // push out Hash(0). The 24 MiB of the last two may stay.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(KeepPicture(big, Hash(i), "png", twelve), "");
        SetAge(big + "/" + Hash(i) + ".png", 100 - i);
    }
    EXPECT_FALSE(fs::exists(big + "/" + Hash(0) + ".png"));
    EXPECT_TRUE(fs::exists(big + "/" + Hash(1) + ".png"));
    EXPECT_TRUE(fs::exists(big + "/" + Hash(2) + ".png"));
}

TEST(CoverArt, AFolderThatIsALinkOrNotAFolderIsNotUsed) {
    TempDir home;
    fs::create_directory(home.file("elsewhere"));
    fs::create_directory_symlink(home.file("elsewhere"), home.file("linked"));
    EXPECT_EQ(KeepPicture(home.file("linked"), kHashA, "jpg", Jpeg()), "");
    // The empty return is not enough: nothing may have been written through the link either.
    EXPECT_TRUE(fs::is_empty(home.file("elsewhere")));
    home.write("plain", "a file");
    EXPECT_EQ(KeepPicture(home.file("plain"), kHashA, "jpg", Jpeg()), "");
    EXPECT_EQ(KeepPicture("relative/quavero", kHashA, "jpg", Jpeg()), "");
}

// Earlier files stay in place as better ones are added, so each step shows the new name outranking
// those before it. The decoys fail on a longer stem, a further suffix, an extension not taken or
// another name.
TEST(CoverArt, ThePictureBesideAFileIsTheBestNamedInAnyCase) {
    TempDir d;
    const std::string track = d.file("track.wav");
    d.write("track.wav", "");
    EXPECT_EQ(PictureBeside(track), "");
    for (const char* decoy : {"mycover.jpg", "cover.jpg.bak", "cover.gif", "back.jpg"})
        d.write(decoy, "x");
    // It stays to the end, so the search must also pass over it when COVER.png, the same name in
    // other case, is added.
    fs::create_directory(d.file("Cover.PNG"));  // a folder is no picture
    EXPECT_EQ(PictureBeside(track), "");
    d.write("FRONT.jpeg", "x");
    EXPECT_EQ(PictureBeside(track), d.file("FRONT.jpeg"));
    d.write("Folder.Png", "x");
    EXPECT_EQ(PictureBeside(track), d.file("Folder.Png"));
    d.write("COVER.png", "x");
    EXPECT_EQ(PictureBeside(track), d.file("COVER.png"));
    d.write("cover.JPG", "x");
    EXPECT_EQ(PictureBeside(track), d.file("cover.JPG")) << "jpg before png";
    EXPECT_EQ(PictureBeside("track.wav"), "") << "a relative path names no folder";
}

}  // namespace
}  // namespace quavero::test
