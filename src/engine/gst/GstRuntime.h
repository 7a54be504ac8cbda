#pragma once

// What every part of the playback module needs of GStreamer itself.

#include <gst/gst.h>

#include <string>

namespace quavero::gst {

// Initialises GStreamer once; throws the engine's error when it cannot be.
void InitGstreamer();
// The factory an element was made by ("" for none).
std::string FactoryName(GstElement* element);
// Whether a soundfont lies where fluiddec looks for one.
bool SoundfontInstalled();
// A reference kept by a GLib closure or probe: released with it.
template <typename T>
void DeleteHeld(gpointer p) {
    delete static_cast<T*>(p);
}

}  // namespace quavero::gst
