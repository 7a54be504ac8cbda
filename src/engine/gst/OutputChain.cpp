#include "engine/gst/OutputChain.h"

#include "engine/gst/GstErrorReport.h"

#include <gst/base/gstbasesink.h>

#include <iterator>

namespace quavero::gst {
namespace {

// Every file is converted and resampled into the one format ("format"), so the sound output
// is negotiated once and never again between tracks; a file already in that format passes
// both untouched. pitch (SoundTouch) changes the speed and keeps the pitch; it works in 32-bit
// float, so it has converters of its own and a second filter ("sped") on the same format. The
// section is made with the chain and linked in only while the speed is not 1 (SpeedPath).
// Volume and balance pass buffers through untouched at unity gain and at the centre
// (BalanceSwitch); audiopanorama's simple method only attenuates one side, which is what a
// balance control does.
constexpr const char* kConvert = "audioconvert ! audioresample ! capsfilter name=format ! ";
constexpr const char* kSpeed[] = {"audioconvert", "pitch", "audioconvert", "capsfilter"};
// A queue after the join hands the stream to the output chain's own thread, as playbin's
// does: the decoders fill it in runs, and the program and the sound server wake about as
// often as beside playbin (fed straight from the decoders' threads, the sound server woke
// half as often again). The speed, volume and balance act after it, so nothing it holds
// delays them.
constexpr const char* kAhead =
        "queue name=ahead max-size-buffers=0 max-size-bytes=0 max-size-time=200000000 ! ";
constexpr const char* kLevels = "volume name=level ! audiopanorama name=balance method=simple ! ";
constexpr const char* kSystemOutput = "autoaudiosink name=output";

GstElement* Named(GstElement* bin, const char* name) {
    return gst_bin_get_by_name(GST_BIN(bin), name);
}

// Each file's caps come again after the converters, the same each time: the speed element
// would start afresh at each (SoundTouch drops what it holds), so the same caps pass once.
GstPadProbeReturn OnFormat(GstPad* pad, GstPadProbeInfo* info, gpointer) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstPad* next = gst_pad_get_peer(pad);
    GstCaps* current = next ? gst_pad_get_current_caps(next) : nullptr;
    const bool same = current && gst_caps_is_equal(current, caps);
    if (current) gst_caps_unref(current);
    if (next) gst_object_unref(next);
    return same ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

}  // namespace

OutputChain OutputChain::Make(const std::string& audioSink) {
    const bool system = audioSink.empty();
    const std::string description = std::string(kAhead) + kConvert + kLevels +
                                    (system ? std::string(kSystemOutput) : audioSink);
    GError* err = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &err);
    if (!bin) {
        AppError e = ErrorFromGError(err, nullptr, {});
        g_clear_error(&err);
        throw e;
    }
    OutputChain out;
    out.bin = GST_ELEMENT(gst_object_ref_sink(bin));
    out.ahead = Named(bin, "ahead");
    out.level = Named(bin, "level");
    out.panorama = Named(bin, "balance");
    out.systemSink = system ? Named(bin, "output") : nullptr;
    out.formatFilter = Named(bin, "format");
    GstPad* formatted = gst_element_get_static_pad(out.formatFilter, "src");
    gst_pad_add_probe(formatted, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &OnFormat, nullptr, nullptr);
    gst_object_unref(formatted);
    // Without the speed element the chain plays at 1 only (SpeedMissing).
    GstElement* section[std::size(kSpeed)] = {};
    bool whole = true;
    for (std::size_t i = 0; i < std::size(kSpeed); ++i) {
        section[i] = gst_element_factory_make(kSpeed[i], nullptr);
        whole = whole && section[i];
    }
    if (!whole) {
        for (GstElement* made : section)
            if (made) gst_object_unref(gst_object_ref_sink(made));
        return out;
    }
    for (GstElement* e : section) gst_bin_add(GST_BIN(bin), e);
    gst_element_link_many(section[0], section[1], section[2], section[3], nullptr);
    out.speedIn = GST_ELEMENT(gst_object_ref(section[0]));
    out.speed = GST_ELEMENT(gst_object_ref(section[1]));
    out.speedOut = GST_ELEMENT(gst_object_ref(section[3]));
    GstIterator* sinks = gst_bin_iterate_sinks(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) {
        GstElement* e = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_SINK(e) && !gst_base_sink_get_sync(GST_BASE_SINK(e))) out.syncs = false;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(sinks);
    return out;
}

GstCaps* OutputChain::preferredFormat() const {
    // What the levels and the sound output take, asked at their entry.
    GstPad* entry = gst_element_get_static_pad(level, "sink");
    GstCaps* offered = gst_pad_query_caps(entry, nullptr);
    gst_object_unref(entry);
    GstCaps* wanted = gst_caps_from_string("audio/x-raw, format=S16LE, layout=interleaved");
    GstCaps* both = gst_caps_intersect(offered, wanted);
    gst_caps_unref(wanted);
    if (gst_caps_is_empty(both)) {
        gst_caps_unref(both);
        both = gst_caps_ref(offered);
    }
    gst_caps_unref(offered);
    GstCaps* one = gst_caps_truncate(both);
    one = gst_caps_make_writable(one);
    GstStructure* s = gst_caps_get_structure(one, 0);
    gst_structure_fixate_field_nearest_int(s, "rate", 44100);
    gst_structure_fixate_field_nearest_int(s, "channels", 2);
    gst_structure_remove_field(s, "channel-mask");
    return gst_caps_fixate(one);
}

void OutputChain::fixFormat(GstCaps* chosen) {
    gst_caps_replace(&format, chosen);
    for (GstElement* filter : {formatFilter, speedOut})
        if (filter) g_object_set(filter, "caps", chosen, nullptr);
}

AppError OutputChain::SpeedMissing() {
    GError* err = g_error_new(GST_PARSE_ERROR, GST_PARSE_ERROR_NO_SUCH_ELEMENT, "no element \"%s\"",
                              kSpeed[1]);
    AppError e = ErrorFromGError(err, nullptr, {});
    g_error_free(err);
    return e;
}

void OutputChain::release() {
    for (GstElement** e : {&ahead, &level, &panorama, &formatFilter, &speedIn, &speed, &speedOut,
                           &systemSink, &bin}) {
        if (*e) gst_object_unref(*e);
        *e = nullptr;
    }
    gst_caps_replace(&format, nullptr);
}

}  // namespace quavero::gst
