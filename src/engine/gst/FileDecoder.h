#pragma once

// One named file's decoder: uridecodebin asked for raw audio only, in a bin of its own.

#include <gst/gst.h>

#include <string>

namespace quavero::gst {

// The words of the error a file with no sound in it raises (a picture, a video without sound).
inline constexpr const char* kNoAudioWords = "The file holds no sound";

// A bin that decodes the file at path into raw audio and links its one audio stream to
// joinPad once it has found it. No video or picture decoder is ever plugged: a stream that is
// not sound is left undecoded, and a file without sound raises a stream error of its own. The
// bin settles its own state, so that one added to a playing pipeline does not take the
// pipeline back to PAUSED while it prerolls. Throws when the path makes no uri.
GstElement* MakeFileDecoder(const std::string& path, GstPad* joinPad);

// Whether obj is inside a decoder made here, and which: the bin, or null.
GstElement* DecoderOf(GstObject* obj);

}  // namespace quavero::gst
