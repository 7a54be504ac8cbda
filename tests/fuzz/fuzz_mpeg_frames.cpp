// The MPEG audio frame counter over any bytes: it reads nothing past the end, and the count
// fits the bytes.

#include "fuzz/FuzzSupport.h"

#include "media/MpegFrames.h"

#include <cstdint>
#include <cstring>

using namespace quavero;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto whole = CountMpegAudioFrames(
            size, [data, size](std::uint64_t offset, unsigned char* buffer, std::size_t n) {
                FUZZ_CHECK(offset + n <= size, "a read past the end");
                std::memcpy(buffer, data + offset, n);
                return std::int64_t(n);
            });
    if (!whole) return 0;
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
