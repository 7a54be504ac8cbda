#pragma once

// What follows the join: one chain that turns every file into the output's one format, the
// speed (only while it is not 1), volume, balance and the sound output.

#include <gst/gst.h>

#include <string>

namespace quavero::gst {

struct OutputChain {
    GstElement* bin = nullptr;  // the whole chain, with one sink pad
    GstElement* level = nullptr;
    GstElement* panorama = nullptr;
    GstElement* speed = nullptr;       // pitch, or null at 1x
    GstElement* systemSink = nullptr;  // autoaudiosink, checked for its silent fallback
    // The format every file is turned into, and whether the output keeps to the clock (one that
    // does not, a capture to a file, takes the samples as fast as they come).
    GstCaps* format = nullptr;
    bool syncs = true;

    // Builds the chain for audioSink (a gst-launch description; empty: the system's output),
    // with the speed element when withSpeed. Throws the parser's words.
    static OutputChain Make(const std::string& audioSink, bool withSpeed);
    // The one format of the chain, chosen with the sound output at READY: its own rate,
    // channels and sample format where it names them, else 44.1 kHz 16-bit stereo. Set on the
    // chain's format filters.
    void fixFormat(GstCaps* chosen);
    GstCaps* preferredFormat() const;
    void release();
};

}  // namespace quavero::gst
