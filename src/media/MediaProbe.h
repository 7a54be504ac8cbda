#pragma once

#include "media/MpegFrames.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quavero {

// What a load checks in a file's own bytes before GStreamer reads it. The MPEG audio frame
// counter (MpegFrames.h) is the other probe of this kind.

// Whether the bytes begin as a Standard MIDI File does: its header chunk, "MThd".
bool IsStandardMidi(const unsigned char* data, std::size_t size);
// The same for a file; false when it cannot be read.
bool IsStandardMidiFile(const std::string& path);

// GStreamer's MIDI parser never returns from a file whose chunk length runs past the end of
// the 32-bit range (0xFFFFFFFF), and a stuck streaming thread cannot be stopped, so a Standard
// MIDI File is checked chunk by chunk first. Gives the offset of the first chunk whose length
// claims more bytes than the `size` bytes that `read` gives hold; nothing when every chunk
// fits (a few stray bytes after the last are harmless), when the bytes are no Standard MIDI
// File, or when a read gives fewer bytes than asked.
std::optional<std::uint64_t> FindOverlongMidiChunk(std::uint64_t size, const ReadAt& read);

// The same for a file of `size` bytes (as the caller's stat found it).
std::optional<std::uint64_t> FindOverlongMidiChunk(const std::string& path, std::uint64_t size);

// The same for bytes in memory (tests and fuzzing).
std::optional<std::uint64_t> FindOverlongMidiChunk(const unsigned char* data, std::size_t size);

}  // namespace quavero
