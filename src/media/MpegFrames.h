#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quavero {

// The length of an MPEG audio stream (layers I to III, MPEG-1, 2 and 2.5) by counting its
// frames, for files that carry no length of their own (VBR without a Xing or VBRI header).
struct MpegAudioLength {
    std::uint64_t frames = 0;
    std::uint64_t samples = 0;  // per channel
    std::uint32_t sampleRate = 0;
    double seconds() const { return sampleRate ? double(samples) / sampleRate : 0.0; }
};

// Counts the frames of the stream held in the bytes [0, size) that `read` gives: read(offset,
// buffer, length) fills buffer from offset and returns how many bytes it gave (fewer only at
// the end; negative on a failure). The tags at the end are looked at first; then the bytes are
// read once, forwards, in blocks of a fixed size, so memory does not depend on the length.
//
// An ID3v2 tag at the start and ID3v1 and APE tags at the end are skipped; so is anything
// that is not a frame of the stream (junk at the start, between frames or at the end). A
// frame counts when its header agrees with the stream's first frame (version, layer, sample
// rate) and it ends within the audio. A Xing, Info or VBRI header frame is not audio. Gives
// nothing when no frame is found or a read fails.
using ReadAt = std::function<std::int64_t(std::uint64_t offset, unsigned char* buffer,
                                          std::size_t length)>;
inline constexpr std::size_t kMpegBlockSize = 256 * 1024;

std::optional<MpegAudioLength> CountMpegAudioFrames(std::uint64_t size, const ReadAt& read);

// Reads a file descriptor at an offset as pread does, retried on a signal.
ReadAt FileReader(int fd);

// The same for a file.
std::optional<MpegAudioLength> CountMpegAudioFrames(const std::string& path);

// The same for bytes in memory (tests and fuzzing).
std::optional<MpegAudioLength> CountMpegAudioFrames(const unsigned char* data, std::size_t size);

}  // namespace quavero
