// Files' details as the media controls get them, through GStreamer's discoverer on FLAC files
// the test writes: the numbers, names and genres of the tags, the front cover chosen among
// the pictures, a preview picture, a damaged picture skipped, a picture beside the file, and
// the answer posted to the user-interface thread.

#include "support/EngineSupport.h"

#include "core/TextFile.h"
#include "engine/gst/DiscovererDetails.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;

struct Picture {
    std::string bytes;
    int kind;  // as the file states it: 0 other, 1 file icon (a preview), 3 front cover
};

std::string Be32(std::size_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }

// A FLAC with these tags (GStreamer's tag list text) and a PICTURE block for each picture
// after its STREAMINFO.
void WriteFlac(const std::string& path, const std::string& tags,
               const std::vector<Picture>& pictures) {
    const std::string inject = tags.empty() ? "" : "taginject tags=\"" + tags + "\" ! ";
    ASSERT_TRUE(EncodeTone(0.3, inject + "flacenc", path));
    const std::string flac = ReadBytes(path);
    ASSERT_EQ(flac.substr(0, 4), "fLaC");
    ASSERT_EQ(flac[4] & 0x7F, 0) << "STREAMINFO first";
    const std::size_t streamInfoEnd = 8 + 34;
    std::string blocks;
    for (const Picture& p : pictures) {
        const std::string mime = "image/png";
        const std::string body = Be32(p.kind) + Be32(mime.size()) + mime + Be32(0) +
                                 std::string(16, '\0') + Be32(p.bytes.size()) + p.bytes;
        blocks += std::string(1, char(6)) + Be32(body.size()).substr(1) + body;
    }
    WriteBytes(path, flac.substr(0, streamInfoEnd) + blocks + flac.substr(streamInfoEnd));
}

class TrackDetailsTest : public ::testing::Test {
protected:
    void SetUp() override { gst_init(nullptr, nullptr); }
    std::string media(const std::string& name) {
        fs::create_directories(fs::path(dir.file(name)).parent_path());
        return dir.file(name);
    }
    TrackDetails read(const std::string& path) { return gst::ReadTrackDetails(path, cache()); }
    std::string cache() const { return dir.file("cache/quavero"); }
    std::string kept(const TrackDetails& d) {
        if (fs::path(d.picturePath).parent_path() != cache()) return "not in the cache";
        return ReadWholeFile(d.picturePath, 1 << 20);
    }

    TempDir dir;
    const std::string icon = ReadWholeFile(QUAVERO_ASSET_DIR "/builtin/quavero-48.png", 1 << 20);
    const std::string play = ReadWholeFile(QUAVERO_ASSET_DIR "/builtin/formPlay.png", 1 << 20);
};

TEST_F(TrackDetailsTest, TagsGiveNumbersNamesAndGenresAndTheFrontCoverIsChosen) {
    const std::string path = media("a/tagged.flac");
    WriteFlac(path,
              "track-number=(uint)4,album-disc-number=(uint)2,album-artist=\\\"The Band\\\","
              "genre={\\\"Rock\\\",\\\"Pop\\\"}",
              {{icon, 0}, {play, 3}});
    const TrackDetails d = read(path);
    EXPECT_EQ(d.trackNumber, 4);
    EXPECT_EQ(d.discNumber, 2);
    EXPECT_EQ(d.albumArtist, "The Band");
    EXPECT_EQ(d.genres, (std::vector<std::string>{"Rock", "Pop"}));
    EXPECT_EQ(kept(d), play) << "the front cover, not the first picture";
    EXPECT_TRUE(d.picturePath.ends_with(".png"));
}

TEST_F(TrackDetailsTest, APictureIsTakenInTurnWhereTheFileNamesNoWholeFrontCover) {
    struct Row {
        const char* name;
        std::vector<Picture> pictures;
        std::string picture;
    };
    const std::string cut = play.substr(0, play.size() - 30);
    for (const Row& r :
         {Row{"another kind", {{icon, 0}}, icon}, Row{"a preview", {{play, 1}}, play},
          Row{"a damaged front cover", {{cut, 3}, {icon, 0}}, icon}}) {
        SCOPED_TRACE(r.name);
        const std::string path = media(std::string(r.name) + "/t.flac");
        WriteFlac(path, "", r.pictures);
        // A picture beside the file counts only where none is embedded.
        WriteBytes(media(std::string(r.name) + "/cover.jpg"), "beside");
        EXPECT_EQ(kept(read(path)), r.picture);
    }
}

TEST_F(TrackDetailsTest, WithoutAnEmbeddedPictureTheOneBesideIsGivenOrNone) {
    const std::string plain = media("plain/t.flac");
    WriteFlac(plain, "track-number=(uint)1", {});
    EXPECT_EQ(read(plain), (TrackDetails{1, 0, "", {}, ""}));
    WriteBytes(media("plain/Cover.Jpg"), "beside");
    EXPECT_EQ(read(plain).picturePath, dir.file("plain/Cover.Jpg"));
    // A file that is no media still has the picture beside it; a missing file has nothing.
    WriteBytes(media("plain/notes.flac"), "not media at all");
    EXPECT_EQ(read(dir.file("plain/notes.flac")),
              (TrackDetails{0, 0, "", {}, dir.file("plain/Cover.Jpg")}));
    EXPECT_EQ(read(dir.file("gone/t.flac")), TrackDetails{});
    EXPECT_FALSE(fs::exists(cache())) << "nothing was kept, so no folder was made";
}

TEST_F(TrackDetailsTest, TheReaderAnswersOnTheUserInterfaceThread) {
    const std::string path = media("b/t.flac");
    WriteFlac(path, "track-number=(uint)9", {{icon, 3}});
    UiQueue ui;
    std::vector<TrackDetails> answers;
    {
        gst::DiscovererDetails reader(ui.poster(), cache());
        reader.read(path, [&answers](TrackDetails d) { answers.push_back(std::move(d)); });
        ASSERT_TRUE(ui.pumpUntil([&] { return !answers.empty(); }));
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].trackNumber, 9);
    EXPECT_EQ(kept(answers[0]), icon);
}

}  // namespace
}  // namespace quavero::test
