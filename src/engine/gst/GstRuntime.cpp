#include "engine/gst/GstRuntime.h"

#include "engine/EngineErrors.h"

#include <gst/pbutils/pbutils.h>

#include <mutex>

namespace quavero::gst {

void InitGstreamer() {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* err = nullptr;
        if (!gst_init_check(nullptr, nullptr, &err)) {
            failure = err ? err->message : "GStreamer could not be initialised";
            g_clear_error(&err);
            return;
        }
        gst_pb_utils_init();
    });
    if (!failure.empty()) throw InitFailedError(failure);
}

std::string FactoryName(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

// fluiddec looks for a soundfont where this does; without one, decodebin rejects it and the
// file reads as lacking a MIDI decoder, which would send the user after the wrong package.
bool SoundfontInstalled() {
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
        for (const char* sub : {"sounds/sf3", "sounds/sf2", "soundfonts"}) {
            gchar* path = g_build_filename(*dir, sub, nullptr);
            GDir* listing = g_dir_open(path, 0, nullptr);
            g_free(path);
            if (!listing) continue;
            const bool any = g_dir_read_name(listing) != nullptr;
            g_dir_close(listing);
            if (any) return true;
        }
    }
    return false;
}

}  // namespace quavero::gst
