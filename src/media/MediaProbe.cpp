/*
 * Tells from the bytes themselves whether data starts as MIDI and whether a chunk claims more than
 * is there. The chunk walk reads through a ReadAt, so the path and memory overloads only wrap
 * their source in one. It fetches just the eight header bytes of each chunk and jumps over the
 * body.
 */
#include "media/MediaProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quavero {

namespace {

constexpr char kMidiMagic[4] = {'M', 'T', 'h', 'd'};
// A chunk's header: four bytes of type, then its length, big-endian.
constexpr std::size_t kChunkHeader = 8;

// Reads exactly `length` bytes; false when fewer come.
bool ReadExactly(const ReadAt& read, std::uint64_t offset, unsigned char* buffer,
                 std::size_t length) {
    return read(offset, buffer, length) == std::int64_t(length);
}

ReadAt MemoryReader(const unsigned char* data, std::size_t size) {
    // Holds the pointer, not a copy, so the bytes must outlive the reader.
    return [data, size](std::uint64_t offset, unsigned char* buffer, std::size_t length) {
        if (offset >= size) return std::int64_t(0);
        const std::size_t n = std::min<std::uint64_t>(length, size - offset);
        std::memcpy(buffer, data + offset, n);
        return std::int64_t(n);
    };
}

// Runs `probe` on the file's bytes; `otherwise` when it cannot be opened.
template <typename Result, typename Probe>
Result WithFile(const std::string& path, Result otherwise, Probe probe) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return otherwise;
    // The reader borrows fd, so a result must not keep it past the close below.
    Result result = probe(FileReader(fd));
    ::close(fd);
    return result;
}

}  // namespace

bool IsStandardMidi(const unsigned char* data, std::size_t size) {
    return size >= sizeof kMidiMagic && std::memcmp(data, kMidiMagic, sizeof kMidiMagic) == 0;
}

bool IsStandardMidiFile(const std::string& path) {
    return WithFile(path, false, [](const ReadAt& read) {
        unsigned char head[sizeof kMidiMagic];
        return ReadExactly(read, 0, head, sizeof head) && IsStandardMidi(head, sizeof head);
    });
}

std::optional<std::uint64_t> FindOverlongMidiChunk(std::uint64_t size, const ReadAt& read) {
    unsigned char head[kChunkHeader];
    if (!ReadExactly(read, 0, head, kChunkHeader) || !IsStandardMidi(head, kChunkHeader))
        return std::nullopt;
    // Signed: a file that grew after its size was taken reads as damaged at its start.
    const auto total = std::int64_t(size);
    std::int64_t pos = 0;
    for (;;) {
        const std::int64_t length = std::int64_t(head[4]) << 24 | std::int64_t(head[5]) << 16 |
                                    std::int64_t(head[6]) << 8 | head[7];
        // With 22 bytes in all, a first chunk of length 6 fits (6 <= 22 - 0 - 8) and pos becomes
        // 14; a second of length 1 exceeds 22 - 14 - 8 = 0, so 14 is returned.
        if (length > total - pos - std::int64_t(kChunkHeader)) return std::uint64_t(pos);
        pos += std::int64_t(kChunkHeader) + length;
        // Fewer than eight bytes left cannot hold a header, so they end the walk without a
        // finding. Each round moves pos by at least eight, so even zero-length chunks cannot loop
        // forever.
        if (total - pos < std::int64_t(kChunkHeader) ||
            !ReadExactly(read, std::uint64_t(pos), head, kChunkHeader))
            return std::nullopt;
    }
}

std::optional<std::uint64_t> FindOverlongMidiChunk(const std::string& path, std::uint64_t size) {
    return WithFile(path, std::optional<std::uint64_t>(),
                    [size](const ReadAt& read) { return FindOverlongMidiChunk(size, read); });
}

std::optional<std::uint64_t> FindOverlongMidiChunk(const unsigned char* data, std::size_t size) {
    return FindOverlongMidiChunk(size, MemoryReader(data, size));
}

}  // namespace quavero
