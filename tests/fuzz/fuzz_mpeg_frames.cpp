// The MPEG audio frame counter over any bytes: whole and cut into segments counted side by
// side, it gives the same count, and the count fits the bytes.

#include "fuzz/FuzzSupport.h"

#include "media/MpegFrames.h"

#include <cstdint>
#include <cstring>

using namespace quavero;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto whole = CountMpegAudioFrames(data, size);
    // Cut every 97 bytes: most cuts fall inside frames, tags and junk.
    const auto cut = CountMpegAudioFrames(
            size,
            [data, size](std::uint64_t offset, unsigned char* buffer, std::size_t n) {
                FUZZ_CHECK(offset + n <= size, "a read past the end");
                std::memcpy(buffer, data + offset, n);
                return std::int64_t(n);
            },
            97);
    FUZZ_CHECK(whole.has_value() == cut.has_value(), "segments change whether there is one");
    if (!whole) return 0;
    FUZZ_CHECK(whole->frames == cut->frames && whole->samples == cut->samples &&
                       whole->sampleRate == cut->sampleRate,
               "segments change the count");
    FUZZ_CHECK(whole->frames >= 1, "a length without frames");
    // The shortest frame is 24 bytes (MPEG-2 layer III, 8 kbit/s at 24 kHz).
    FUZZ_CHECK(whole->frames * 24 <= size, "more frames than the bytes can hold");
    FUZZ_CHECK(whole->samples >= whole->frames * 384 && whole->samples <= whole->frames * 1152,
               "samples per frame out of range");
    const std::uint32_t r = whole->sampleRate;
    FUZZ_CHECK(r == 44100 || r == 48000 || r == 32000 || r == 22050 || r == 24000 || r == 16000 ||
                       r == 11025 || r == 12000 || r == 8000,
               "a sample rate no MPEG stream has");
    return 0;
}
