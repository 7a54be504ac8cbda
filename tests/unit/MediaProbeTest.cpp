// The checks a load makes on a file's own bytes before GStreamer reads it: MIDI files the
// tests write, whole, cut off, with lying chunk lengths and under the wrong magic.

#include "support/Doubles.h"

#include "media/MediaProbe.h"

#include <gtest/gtest.h>

#include <optional>

namespace quavero::test {
namespace {

using Bytes = std::string;

// A chunk: its type, its length big-endian (as claimed), then the body.
Bytes Chunk(const char* type, const Bytes& body, std::optional<std::uint32_t> claimed = {}) {
    const std::uint32_t n = claimed.value_or(std::uint32_t(body.size()));
    return Bytes(type, 4) + Bytes{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + body;
}

// Format 0, one track, 96 ticks a quarter note: 14 bytes.
Bytes Header() { return Chunk("MThd", Bytes("\x00\x00\x00\x01\x00\x60", 6)); }

// A note on and off and the end of the track: 21 bytes.
Bytes Track() {
    return Chunk("MTrk", Bytes("\x00\x90\x45\x64\x81\x40\x80\x45\x40\x00\xFF\x2F\x00", 13));
}

std::optional<std::uint64_t> InMemory(const Bytes& b) {
    return FindOverlongMidiChunk(reinterpret_cast<const unsigned char*>(b.data()), b.size());
}

struct ChunkCase {
    const char* name;
    Bytes bytes;
    std::optional<std::uint64_t> overlong;  // the offset of the first chunk that runs past
};

TEST(MediaProbe, FindsTheFirstChunkThatRunsPastTheEnd) {
    const Bytes whole = Header() + Track();
    const ChunkCase cases[] = {
            {"a whole file", whole, std::nullopt},
            {"two tracks", whole + Track(), std::nullopt},
            {"seven stray bytes after the last chunk", whole + Bytes(7, '\xFF'), std::nullopt},
            {"a header chunk alone", Header(), std::nullopt},
            {"a header of length 0, nothing after", Chunk("MThd", ""), std::nullopt},
            {"a chunk that ends exactly at the end", Header() + Chunk("MTrk", "", 0), std::nullopt},
            {"cut off inside the track", whole.substr(0, whole.size() - 1), 14},
            {"cut off after the track's header", whole.substr(0, 22), 14},
            {"cut off inside the header chunk", whole.substr(0, 10), 0},
            {"a track claiming 4 GiB", Header() + Chunk("MTrk", Bytes(13, '\0'), 0xFFFFFFFFu), 14},
            {"a track claiming one byte more than it has",
             Header() + Chunk("MTrk", Bytes(13, '\0'), 14), 14},
            {"eight stray bytes that claim a length", whole + Chunk("junk", "", 1), 35},
            {"the second track cut off", whole + Track().substr(0, 12), 35},
            {"a header claiming 4 GiB", Chunk("MThd", Bytes(6, '\0'), 0xFFFFFFFFu) + Track(), 0},
            // Not a Standard MIDI File: nothing to check.
            {"no bytes", "", std::nullopt},
            {"the magic alone", "MThd", std::nullopt},
            {"seven bytes", Bytes("MThd\0\0\0", 7), std::nullopt},
            {"a track first", Track() + Header(), std::nullopt},
            {"the magic in lower case", Chunk("mthd", "", 0xFFFFFFFFu), std::nullopt},
            {"a RIFF MIDI file", Chunk("RIFF", whole, 0xFFFFFFFFu), std::nullopt},
    };
    TempDir dir;
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InMemory(c.bytes), c.overlong);
        dir.write("probe.mid", c.bytes);
        EXPECT_EQ(FindOverlongMidiChunk(dir.file("probe.mid"), c.bytes.size()), c.overlong);
        EXPECT_EQ(IsStandardMidiFile(dir.file("probe.mid")), c.bytes.rfind("MThd", 0) == 0);
    }
}

TEST(MediaProbe, AFileReadsAsItsSizeSays) {
    TempDir dir;
    const Bytes whole = Header() + Track();
    dir.write("note.mid", whole);
    // Grown after its size was taken: the header already runs past that size.
    EXPECT_EQ(FindOverlongMidiChunk(dir.file("note.mid"), 4), 0u);
    // Shrunk after: the chunk that size promises cannot be read, which is not damage.
    EXPECT_EQ(FindOverlongMidiChunk(dir.file("note.mid"), whole.size() + 100), std::nullopt);
    // A file that is not there, or not a file, has nothing to check.
    EXPECT_EQ(FindOverlongMidiChunk(dir.file("missing.mid"), 100), std::nullopt);
    EXPECT_FALSE(IsStandardMidiFile(dir.file("missing.mid")));
    EXPECT_FALSE(IsStandardMidiFile(dir.path()));
}

TEST(MediaProbe, AStandardMidiFileBeginsWithItsHeaderChunk) {
    const struct {
        Bytes bytes;
        bool midi;
    } cases[] = {{"MThd", true},  {Header() + Track(), true},
                 {"MTh", false},  {"", false},
                 {"MTrk", false}, {"RIFF", false},
                 {"xMThd", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsStandardMidi(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                 c.bytes.size()),
                  c.midi)
                << c.bytes;
    }
}

}  // namespace
}  // namespace quavero::test
