#pragma once

// GStreamer's own errors in the error report's words: their domain, code and message, the
// element's explanation and the file. Part of the playback module.

#include "core/AppError.h"

#include <gst/gst.h>

#include <string>

namespace quavero::gst {

// A GError of GStreamer's with the debug text that came with it (may be null) and the file
// it concerned (may be empty).
AppError ErrorFromGError(const GError* err, const gchar* debug, const std::string& path);
// The same for an ERROR message of the bus.
AppError ErrorFromMessage(GstMessage* msg, const std::string& path);

}  // namespace quavero::gst
