#include "engine/gst/FileDecoder.h"

#include "engine/gst/GstErrorReport.h"
#include "engine/gst/GstRuntime.h"

#include <atomic>
#include <cstring>

namespace quavero::gst {
namespace {

constexpr const char* kLinkKey = "quavero-decoder-link";

// What the decoder's streaming threads share: where its sound goes, and whether it went.
struct DecoderLink {
    GstPad* converter = nullptr;  // the converters' entry
    std::atomic<bool> linked{false};
    ~DecoderLink() { gst_object_unref(converter); }
};

bool IsSound(const GstCaps* caps) {
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
    return g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
}

// A container may hold sound: decodebin goes on into it. Any other stream that is not sound
// (a picture, a video, subtitles) is left as it is, never decoded.
gboolean OnAutoplugContinue(GstElement*, GstPad*, GstCaps* caps, gpointer) {
    if (IsSound(caps)) return TRUE;
    static GList* const demuxers = gst_element_factory_list_get_elements(
            GST_ELEMENT_FACTORY_TYPE_DEMUXER, GST_RANK_MARGINAL);
    GList* fitting = gst_element_factory_list_filter(demuxers, caps, GST_PAD_SINK, FALSE);
    const bool container = fitting != nullptr;
    gst_plugin_feature_list_free(fitting);
    return container;
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* link = static_cast<DecoderLink*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const bool raw = caps && !gst_caps_is_empty(caps) &&
                     gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-raw");
    if (caps) gst_caps_unref(caps);
    // The first sound stream of the file plays; any other stays unlinked.
    if (!raw || link->linked.exchange(true)) return;
    gst_pad_link(pad, link->converter);
}

void OnNoMorePads(GstElement* decoder, gpointer data) {
    if (static_cast<DecoderLink*>(data)->linked) return;
    GError* err = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE, kNoAudioWords);
    gst_element_post_message(decoder, gst_message_new_error(GST_OBJECT(decoder), err, nullptr));
    g_error_free(err);
}

// A bin whose state change always succeeds at once: a file to follow prerolls in its own time,
// and a locked bin answers its parent with the last answer it gave.
struct FollowerBin {
    GstBin parent;
};
struct FollowerBinClass {
    GstBinClass parent_class;
};
G_DEFINE_TYPE(FollowerBin, follower_bin, GST_TYPE_BIN)

GstStateChangeReturn FollowerBinChangeState(GstElement* element, GstStateChange transition) {
    const GstStateChangeReturn ret =
            GST_ELEMENT_CLASS(follower_bin_parent_class)->change_state(element, transition);
    return ret == GST_STATE_CHANGE_NO_PREROLL ? ret : GST_STATE_CHANGE_SUCCESS;
}

void follower_bin_class_init(FollowerBinClass* klass) {
    GST_ELEMENT_CLASS(klass)->change_state = &FollowerBinChangeState;
}

void follower_bin_init(FollowerBin*) {}

}  // namespace

GstElement* MakeFileDecoder(const std::string& path, GstCaps* format, bool follower) {
    GError* err = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &err);
    if (!uri) {
        AppError e = ErrorFromGError(err, nullptr, path);
        g_clear_error(&err);
        throw e;
    }
    GstElement* bin = follower ? GST_ELEMENT(g_object_new(follower_bin_get_type(), nullptr))
                               : gst_bin_new(nullptr);
    if (follower) {
        g_object_set(bin, "async-handling", TRUE, nullptr);
        gst_element_set_locked_state(bin, TRUE);
    }
    GstElement* decoder = gst_element_factory_make("uridecodebin", nullptr);
    GstCaps* sound = gst_caps_new_empty_simple("audio/x-raw");
    g_object_set(decoder, "uri", uri, "caps", sound, nullptr);
    gst_caps_unref(sound);
    g_free(uri);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    g_object_set(filter, "caps", format, nullptr);
    gst_bin_add_many(GST_BIN(bin), decoder, convert, resample, filter, nullptr);
    gst_element_link_many(convert, resample, filter, nullptr);
    GstPad* out = gst_element_get_static_pad(filter, "src");
    GstPad* ghost = gst_ghost_pad_new("src", out);
    gst_object_unref(out);
    gst_element_add_pad(bin, ghost);
    auto* link = new DecoderLink;
    link->converter = gst_element_get_static_pad(convert, "sink");
    g_object_set_data_full(G_OBJECT(bin), kLinkKey, link, &DeleteHeld<DecoderLink>);
    g_signal_connect(decoder, "autoplug-continue", G_CALLBACK(OnAutoplugContinue), nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(OnPadAdded), link);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(OnNoMorePads), link);
    return bin;
}

GstElement* DecoderOf(GstObject* obj) {
    for (GstObject* o = obj; o; o = GST_OBJECT_PARENT(o)) {
        if (GST_IS_BIN(o) && g_object_get_data(G_OBJECT(o), kLinkKey)) return GST_ELEMENT(o);
    }
    return nullptr;
}

}  // namespace quavero::gst
