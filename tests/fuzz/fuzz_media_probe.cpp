// The MIDI checks of the media probe over any bytes: from memory, through a reader and from
// a file they agree, never read a chunk header past the end, and find the chunk a plain walk over the
// chunks finds.

#include "fuzz/FuzzSupport.h"

#include "media/MediaProbe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

using namespace quavero;

namespace {

// The first chunk that claims more bytes than follow it, walking from the start.
std::optional<std::uint64_t> Walk(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || std::memcmp(data, "MThd", 4) != 0) return std::nullopt;
    std::uint64_t pos = 0;
    while (size - pos >= 8) {
        const std::uint8_t* h = data + pos;
        const std::uint64_t length = std::uint64_t(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7];
        if (pos + 8 + length > size) return pos;
        pos += 8 + length;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto inMemory = FindOverlongMidiChunk(data, size);
    const auto throughReader = FindOverlongMidiChunk(
            size, [data, size](std::uint64_t offset, unsigned char* buffer, std::size_t n) {
                // Only the magic is read without regard to the size (a file may have grown
                // since its size was taken); a chunk's header is read only where it fits.
                FUZZ_CHECK(offset == 0 || offset + n <= size, "a read past the end");
                const std::size_t given = offset < size ? std::min(n, size - offset) : 0;
                std::memcpy(buffer, data + offset, given);
                return std::int64_t(given);
            });
    FUZZ_CHECK(inMemory == throughReader, "memory and reader disagree");
    FUZZ_CHECK(inMemory == Walk(data, size), "not the chunk the walk finds");
    if (inMemory) {
        FUZZ_CHECK(IsStandardMidi(data, size), "a finding in no Standard MIDI File");
        FUZZ_CHECK(*inMemory + 8 <= size, "a chunk whose header is not there");
    }

    const std::string path = fuzz::ScratchFolder() + "/probe.mid";
    fuzz::WriteRaw(path, {reinterpret_cast<const char*>(data), size});
    FUZZ_CHECK(FindOverlongMidiChunk(path, size) == inMemory, "file and memory disagree");
    FUZZ_CHECK(IsStandardMidiFile(path) == IsStandardMidi(data, size),
               "file and memory disagree on the magic");
    return 0;
}
