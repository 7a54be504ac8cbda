#pragma once

// The GStreamer adapter's own findings in the error report's words, numbered in GStreamer's
// domains so that a report reads the same whichever step met them (GStreamer's own errors
// are in GstErrorReport.h). Plain values: no GStreamer code runs here.

#include "core/AppError.h"

#include <gst/gst.h>

#include <string>
#include <vector>

namespace quavero::gst {

AppError InitFailedError(const std::string& words);
AppError NoPlaybinError();
AppError NotARegularFileError(const std::string& path);
AppError DamagedMidiError(std::uint64_t chunkOffset, const std::string& path);
AppError NoSoundfontError(const std::string& path);
// missing: GStreamer's descriptions of the plug-ins a file needs.
AppError MissingPluginError(const std::vector<std::string>& missing, const std::string& path);
AppError StateChangeError(const std::string& words);
AppError PrerollTimeoutError(GstClockTime limit, const std::string& path);
// warnings: what the sound output warned of while it started; the first is named.
AppError NoSoundOutputError(const std::vector<std::string>& warnings, const std::string& path);
// A value outside a property's range (the program's own source).
AppError InvalidValueError(const std::string& words);

}  // namespace quavero::gst
