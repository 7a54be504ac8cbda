// Counting the frames of MPEG audio streams written by the tests themselves.

#include "support/Doubles.h"

#include "media/MpegFrames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quavero::test {
namespace {

using Bytes = std::string;

struct Kind {
    int version;  // header bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer;    // 1, 2 or 3
    int rateIndex;
    bool mono = false;
};

constexpr Kind kMpeg1Layer3{3, 3, 0};  // 44.1 kHz

// One frame: its header, then a body of 0x00 bytes, `length` bytes in all.
Bytes Frame(const Kind& k, int bitrateIndex, int padding, std::size_t length) {
    Bytes f(length, '\0');
    f[0] = char(0xFF);
    f[1] = char(0xE0 | k.version << 3 | (4 - k.layer) << 1 | 1);  // no CRC
    f[2] = char(bitrateIndex << 4 | k.rateIndex << 2 | padding << 1);
    f[3] = char(k.mono ? 0xC0 : 0x00);
    return f;
}

// MPEG-1 layer III at 44.1 kHz: 128 kbit/s is 417 bytes (418 padded), 320 kbit/s 1044/1045,
// 64 kbit/s 208/209.
Bytes Cbr128(int frames) {
    Bytes out;
    for (int i = 0; i < frames; ++i) out += Frame(kMpeg1Layer3, 9, 0, 417);
    return out;
}

Bytes Vbr(int frames) {
    Bytes out;
    for (int i = 0; i < frames; ++i) {
        switch (i % 3) {
        case 0: out += Frame(kMpeg1Layer3, 9, 1, 418); break;
        case 1: out += Frame(kMpeg1Layer3, 14, 0, 1044); break;
        default: out += Frame(kMpeg1Layer3, 5, 1, 209); break;
        }
    }
    return out;
}

Bytes Id3v2(std::size_t bodyLength, bool footer) {
    Bytes tag = "ID3";
    tag += char(4);
    tag += char(0);
    tag += char(footer ? 0x10 : 0);
    for (int shift : {21, 14, 7, 0}) tag += char((bodyLength >> shift) & 0x7F);
    // Frame-like bytes inside the tag must not count.
    Bytes body(bodyLength, '\0');
    for (std::size_t i = 0; i + 4 <= bodyLength; i += 417)
        body.replace(i, 4, Bytes("\xFF\xFB\x90\x00", 4));
    tag += body;
    if (footer) tag += "3DI" + tag.substr(3, 7);
    return tag;
}

Bytes Id3v1() {
    Bytes tag = "TAG";
    tag += Bytes(125, '\xFF');
    return tag;
}

// An APE tag with a header and a footer of 32 bytes each around 40 bytes of items.
Bytes Ape() {
    auto part = [](std::uint32_t flags) {
        Bytes p = "APETAGEX";
        auto le = [&p](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) p += char((v >> (8 * i)) & 0xFF);
        };
        le(2000);
        le(40 + 32);  // items and footer
        le(1);
        le(flags);
        p += Bytes(8, '\0');
        return p;
    };
    return part(0xA0000000u) + Bytes(40, '\xFF') + part(0x80000000u);
}

// Bytes that hold no frame but many 0xFF sync bytes with headers that name no frame (a
// reserved layer, a reserved version), as damaged data does.
Bytes Junk(std::size_t n) {
    Bytes j;
    while (j.size() < n) j += Bytes("\xFF\xF0\xFF\xE8\x12", 5);
    j.resize(n);
    return j;
}

struct StreamCase {
    const char* name;
    Bytes bytes;
    std::uint64_t frames;
    std::uint64_t samples;
    std::uint32_t rate;
};

class MpegFramesTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MpegFramesTest, CountsEveryWholeFrameOfTheStream) {
    const StreamCase& c = GetParam();
    // Through a real file and from memory.
    TempDir dir;
    dir.write("stream.mp3", c.bytes);
    const std::vector<std::optional<MpegAudioLength>> counts = {
            CountMpegAudioFrames(dir.file("stream.mp3")),
            CountMpegAudioFrames(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                 c.bytes.size())};
    for (const auto& got : counts) {
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(got->frames, c.frames) << c.name;
        EXPECT_EQ(got->samples, c.samples) << c.name;
        EXPECT_EQ(got->sampleRate, c.rate) << c.name;
        EXPECT_DOUBLE_EQ(got->seconds(), double(c.samples) / c.rate) << c.name;
    }
}

Bytes XingFrame() {
    Bytes f = Frame(kMpeg1Layer3, 9, 0, 417);
    f.replace(4 + 32, 4, "Xing");
    return f;
}

Bytes Mpeg2And25() {
    Bytes out;
    // MPEG-2 layer III, 22.05 kHz, 64 kbit/s: 72 * 64000 / 22050 = 208 bytes (209 padded).
    for (int i = 0; i < 50; ++i) out += Frame({2, 3, 0}, 8, i % 2, 208 + i % 2);
    return out;
}

Bytes Mpeg25() {
    Bytes out;
    // MPEG-2.5 layer III, 8 kHz, 8 kbit/s: 72 bytes; 16 kbit/s: 144; mono.
    for (int i = 0; i < 60; ++i) out += Frame({0, 3, 2, true}, 1 + i % 2, 0, 72 * (1 + i % 2));
    return out;
}

Bytes Layers1And2() {
    Bytes out;
    // MPEG-1 layer II, 48 kHz, 192 kbit/s: 144 * 192000 / 48000 = 576 bytes.
    for (int i = 0; i < 30; ++i) out += Frame({3, 2, 1}, 10, 0, 576);
    return out;
}

Bytes Layer1() {
    Bytes out;
    // MPEG-1 layer I, 32 kHz, 128 kbit/s: (12 * 128000 / 32000 + 1) * 4 = 196 bytes padded.
    for (int i = 0; i < 40; ++i) out += Frame({3, 1, 2}, 4, 1, 196);
    return out;
}

// The samples of one MPEG-1 Layer II or III frame.
const std::uint64_t kSamplesPerFrame = 1152;

INSTANTIATE_TEST_SUITE_P(
        Streams, MpegFramesTest,
        ::testing::Values(
                StreamCase{"cbr", Cbr128(1000), 1000, 1000 * kSamplesPerFrame, 44100},
                StreamCase{"vbr with padding", Vbr(999), 999, 999 * kSamplesPerFrame, 44100},
                StreamCase{"junk at the start", Junk(3001) + Vbr(300), 300, 300 * kSamplesPerFrame,
                           44100},
                StreamCase{"junk at the end", Vbr(300) + Junk(5000), 300, 300 * kSamplesPerFrame,
                           44100},
                StreamCase{"junk between frames", Vbr(100) + Junk(777) + Vbr(200), 300,
                           300 * kSamplesPerFrame, 44100},
                StreamCase{"id3v2 at the start", Id3v2(5000, false) + Cbr128(200), 200,
                           200 * kSamplesPerFrame, 44100},
                StreamCase{"id3v2 with footer", Id3v2(900, true) + Id3v2(10, false) + Cbr128(20),
                           20, 20 * kSamplesPerFrame, 44100},
                StreamCase{"id3v1 at the end", Cbr128(200) + Id3v1(), 200, 200 * kSamplesPerFrame,
                           44100},
                StreamCase{"ape and id3v1 at the end", Cbr128(200) + Ape() + Id3v1(), 200,
                           200 * kSamplesPerFrame, 44100},
                StreamCase{"ape at the end", Vbr(50) + Ape(), 50, 50 * kSamplesPerFrame, 44100},
                StreamCase{"last frame cut off", Cbr128(100) + Cbr128(1).substr(0, 300), 100,
                           100 * kSamplesPerFrame, 44100},
                StreamCase{"a xing frame is no sound", XingFrame() + Vbr(30), 30,
                           30 * kSamplesPerFrame, 44100},
                StreamCase{"mpeg-2 layer iii", Mpeg2And25(), 50, 50 * 576, 22050},
                StreamCase{"mpeg-2.5 layer iii", Mpeg25(), 60, 60 * 576, 8000},
                StreamCase{"layer ii", Layers1And2(), 30, 30 * kSamplesPerFrame, 48000},
                StreamCase{"layer i", Layer1(), 40, 40 * 384, 32000},
                StreamCase{"one frame", Cbr128(1), 1, kSamplesPerFrame, 44100},
                StreamCase{"stray bytes after one frame", Cbr128(1) + "\x01\xFF", 1,
                           kSamplesPerFrame, 44100}),
        [](const auto& info) {
            std::string name = info.param.name;
            for (char& ch : name)
                if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
            return name;
        });

TEST(MpegFrames, NoFrameNoLength) {
    for (const Bytes& b : {Bytes(), Bytes("not a sound file at all"), Junk(100000),
                           Cbr128(1).substr(0, 416), Id3v2(100000, false)}) {
        EXPECT_FALSE(
                CountMpegAudioFrames(reinterpret_cast<const unsigned char*>(b.data()), b.size()))
                << b.size();
    }
    EXPECT_FALSE(CountMpegAudioFrames("/nonexistent/quavero.mp3"));
    TempDir dir;
    EXPECT_FALSE(CountMpegAudioFrames(dir.path()));  // a folder
}

TEST(MpegFrames, AFailedReadGivesNoLength) {
    const Bytes b = Cbr128(2000);
    int reads = 0;
    const auto got = CountMpegAudioFrames(
            b.size(), [&](std::uint64_t offset, unsigned char* buffer, std::size_t length) {
                if (++reads > 3) return std::int64_t(-1);
                const std::size_t n = std::min<std::size_t>(length, b.size() - offset);
                std::memcpy(buffer, b.data() + offset, n);
                return std::int64_t(n);
            });
    EXPECT_FALSE(got);
}

// More than 2^32 samples (a day of sound at 48 kHz, 400 MB of 96-byte frames), from a source
// that makes its bytes as they are read: the count is exact and memory stays one block.
TEST(MpegFrames, ALongStreamIsCountedExactly) {
    // MPEG-1 layer III, 48 kHz, 32 kbit/s: 144 * 32000 / 48000 = 96 bytes.
    const Bytes frame = Frame({3, 3, 1}, 1, 0, 96);
    Bytes pattern;
    while (pattern.size() < kMpegBlockSize + frame.size()) pattern += frame;
    const std::uint64_t frames = 4'500'000;
    std::uint64_t largestRead = 0;
    const auto got = CountMpegAudioFrames(
            frames * frame.size(), [&](std::uint64_t offset, unsigned char* buffer, std::size_t n) {
                largestRead = std::max<std::uint64_t>(largestRead, n);
                std::memcpy(buffer, pattern.data() + offset % frame.size(), n);
                return std::int64_t(n);
            });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->frames, frames);
    EXPECT_EQ(got->samples, frames * 1152);
    EXPECT_GT(got->samples, std::uint64_t(1) << 32);
    EXPECT_DOUBLE_EQ(got->seconds(), 108000.0);  // 1800:00
    EXPECT_LE(largestRead, kMpegBlockSize);
}

}  // namespace
}  // namespace quavero::test
