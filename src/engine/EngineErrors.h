#pragma once

// The engine's own findings in the error report's words, numbered in GStreamer's domains so
// that a report reads the same whichever step met them (GStreamer's own errors are in
// gst/GstErrorReport.h). Plain values: no GStreamer code or header here.

#include "core/AppError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quavero {

// The codes of GStreamer's error domains that these errors carry; part of its ABI, and the
// playback module checks them against its headers.
namespace gst_error_code {
inline constexpr std::int32_t kCoreFailed = 1;
inline constexpr std::int32_t kCoreMissingPlugin = 12;
inline constexpr std::int32_t kCoreStateChange = 4;
inline constexpr std::int32_t kResourceNotFound = 3;
inline constexpr std::int32_t kResourceOpenRead = 5;
inline constexpr std::int32_t kResourceOpenWrite = 6;
inline constexpr std::int32_t kStreamDemux = 9;
}  // namespace gst_error_code

AppError InitFailedError(const std::string& words);
AppError NoDecoderError();
AppError NotARegularFileError(const std::string& path);
AppError DamagedMidiError(std::uint64_t chunkOffset, const std::string& path);
AppError NoSoundfontError(const std::string& path);
// missing: GStreamer's descriptions of the plug-ins a file needs.
AppError MissingPluginError(const std::vector<std::string>& missing, const std::string& path);
AppError StateChangeError(const std::string& words);
AppError PrerollTimeoutError(std::int64_t limitMs, const std::string& path);
// warnings: what the sound output warned of while it started; the first is named.
AppError NoSoundOutputError(const std::vector<std::string>& warnings, const std::string& path);
// A value outside a property's range (the program's own source).
AppError InvalidValueError(const std::string& words);

}  // namespace quavero
