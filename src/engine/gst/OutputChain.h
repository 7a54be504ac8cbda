#pragma once

// What follows the join: one chain that turns every file into the output's one format, the
// speed (linked in only while it is not 1), volume, balance and the sound output.

#include "core/AppError.h"

#include <gst/gst.h>

#include <string>

namespace quavero::gst {

struct OutputChain {
    GstElement* bin = nullptr;    // the whole chain, with one sink pad
    GstElement* ahead = nullptr;  // the queue at the chain's entry, emptied by its own thread
    GstElement* level = nullptr;
    GstElement* panorama = nullptr;
    GstElement* formatFilter = nullptr;  // the one format, before the speed section
    // The speed section, first converter, pitch and its format filter; null without pitch.
    GstElement* speedIn = nullptr;
    GstElement* speed = nullptr;
    GstElement* speedOut = nullptr;
    GstElement* systemSink = nullptr;  // autoaudiosink, checked for its silent fallback
    // The format every file is turned into, and whether the output keeps to the clock (one that
    // does not, a capture to a file, takes the samples as fast as they come).
    GstCaps* format = nullptr;
    bool syncs = true;

    // Builds the chain for audioSink (a gst-launch description; empty: the system's output),
    // the speed section unlinked. Throws the parser's words.
    static OutputChain Make(const std::string& audioSink);
    // What a speed other than 1 raises without the speed element: the parser's words for it.
    static AppError SpeedMissing();
    // The one format of the chain, chosen with the sound output at READY: its own rate,
    // channels and sample format where it names them, else 44.1 kHz 16-bit stereo. Set on the
    // chain's format filters.
    void fixFormat(GstCaps* chosen);
    GstCaps* preferredFormat() const;
    void release();
};

}  // namespace quavero::gst
