#pragma once

// One named file's decoder: uridecodebin asked for raw audio only, in a bin of its own.

#include <gst/gst.h>

#include <string>

namespace quavero::gst {

// The words of the error a file with no sound in it raises (a picture, a video without sound).
inline constexpr const char* kNoAudioWords = "The file holds no sound";

// A bin that decodes the file at path, converted and resampled into format, on its pad "src":
// the file's own decode in that format, sample for sample, its last samples drained
// at its own end. Only its first sound stream is decoded; no video or picture decoder is ever
// plugged: a stream that is not sound is left undecoded, and a file without sound raises a
// stream error of its own. Throws when the path makes no uri.
// follower: a bin for a file to follow, which settles its own state and never holds up a state
// change of the pipeline (nor fails one): its failure is reported on the bus, and its state is
// its own to set.
GstElement* MakeFileDecoder(const std::string& path, GstCaps* format, bool follower);

// Whether obj is inside a decoder made here, and which: the bin, or null.
GstElement* DecoderOf(GstObject* obj);

}  // namespace quavero::gst
