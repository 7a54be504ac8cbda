// The pipeline's preroll, seeks, state changes and what it answers of the file that sounds.

#include "engine/EngineErrors.h"
#include "engine/gst/FileDecoder.h"
#include "engine/gst/GstErrorReport.h"
#include "engine/gst/GstRuntime.h"
#include "engine/gst/PlaybackPipeline.h"
#include "media/MediaProbe.h"

#include <gst/pbutils/pbutils.h>

#include <cmath>
#include <cstring>

namespace quavero::gst {
namespace {

// Loading a local file prerolls in well under 200 ms; a file that needs longer is broken,
// and the user hears why within two seconds. A MIDI file's first load also reads the
// soundfont (141 MB), which a slow machine may need a few seconds for.
constexpr GstClockTime kPrerollTimeout = 1800 * GST_MSECOND;
constexpr GstClockTime kMidiPrerollTimeout = 6 * GST_SECOND;
// How long a failed state change may take to put its ERROR message on the bus.
constexpr GstClockTime kErrorTimeout = 500 * GST_MSECOND;
constexpr GstClockTime kSettleTimeout = 2 * GST_SECOND;

}  // namespace

void PlaybackPipeline::preroll(const std::string& path) {
    const GstStateChangeReturn ret = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    bool done = ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL;
    GstMessage* error = nullptr;
    std::vector<std::string> missing;
    std::vector<std::string> warnings;

    const GstClockTime limit = IsStandardMidiFile(path) ? kMidiPrerollTimeout : kPrerollTimeout;
    const GstClockTime budget = ret == GST_STATE_CHANGE_FAILURE ? kErrorTimeout : limit;
    const gint64 deadline = g_get_monotonic_time() + gint64(budget / GST_USECOND);
    const auto types = GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                      GST_MESSAGE_WARNING | GST_MESSAGE_ELEMENT);
    while (!done && !error) {
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0) break;
        GstMessage* msg = gst_bus_timed_pop_filtered(bus_, GstClockTime(left) * GST_USECOND, types);
        if (!msg) break;
        // A file to follow speaks for itself when its turn comes (deliver refuses it).
        const bool own = !fromFollower(msg);
        switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_ASYNC_DONE: done = GST_MESSAGE_SRC(msg) == GST_OBJECT(pipeline_); break;
        case GST_MESSAGE_ERROR:
            if (!own) break;
            error = gst_message_ref(msg);
            raisedError_ = gst_message_get_seqnum(msg);
            break;
        case GST_MESSAGE_WARNING: {
            GError* err = nullptr;
            gst_message_parse_warning(msg, &err, nullptr);
            warnings.emplace_back(err->message);
            g_error_free(err);
            break;
        }
        default:
            if (own && gst_is_missing_plugin_message(msg)) {
                gchar* words = gst_missing_plugin_message_get_description(msg);
                missing.emplace_back(words);
                g_free(words);
            }
            break;
        }
        gst_message_unref(msg);
    }

    if (!missing.empty()) {
        if (error) gst_message_unref(error);
        for (const std::string& m : missing) {
            gchar* lower = g_ascii_strdown(m.c_str(), -1);
            const bool midi = std::strstr(lower, "midi") != nullptr;
            g_free(lower);
            if (midi && !SoundfontInstalled()) throw NoSoundfontError(path);
        }
        throw MissingPluginError(missing, path);
    }
    if (error) {
        AppError e = ErrorFromMessage(error, path);
        gst_message_unref(error);
        if (e.description().find("soundfont") != std::string::npos) throw NoSoundfontError(path);
        throw e;
    }
    if (!done) {
        if (ret == GST_STATE_CHANGE_FAILURE)
            throw StateChangeError("The file could not be opened: " + path);
        throw PrerollTimeoutError(std::int64_t(limit / GST_MSECOND), path);
    }
    checkSoundOutput(warnings, path);
    startFollowers();
}

// autoaudiosink quietly falls back to a fakesink when no sound server or device answers; the
// user would see a playing track and hear nothing.
void PlaybackPipeline::checkSoundOutput(const std::vector<std::string>& warnings,
                                        const std::string& path) {
    if (!output_.systemSink) return;
    bool fallback = false;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(output_.systemSink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        if (FactoryName(GST_ELEMENT(g_value_get_object(&item))) == "fakesink") fallback = true;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (fallback) throw NoSoundOutputError(warnings, path);
}

// The seek goes to the decoder of the file that sounds, never to whichever file concat would
// pass it to; the flush that follows begins the heard timeline afresh with it.
bool PlaybackPipeline::seek(double, double seconds) {
    if (movedOn()) return false;
    GstPad* source = playingSource();
    if (!source) return false;
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const auto ns = gint64(std::llround(seconds * GST_SECOND));
    gst_pad_send_event(source, gst_event_new_seek(1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                                                  ns, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE));
    gst_object_unref(source);
    speedChanges_ = {SpeedChange{0, 0, tempo_}};
    entries_.front().joined.reset();
    gst_element_get_state(pipeline_, nullptr, nullptr, kSettleTimeout);
    return true;
}

GstPad* PlaybackPipeline::playingSource() const {
    return entries_.empty() ? nullptr : gst_pad_get_peer(entries_.front().joinPad);
}

bool PlaybackPipeline::setPlaying() {
    const bool ok = gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    watchJoin();
    return ok;
}

void PlaybackPipeline::setPausedAndSettle() {
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    gst_element_get_state(pipeline_, nullptr, nullptr, kSettleTimeout);
}

// The position in the file that sounds: the heard timeline from where that file began on it.
std::optional<double> PlaybackPipeline::position() const {
    const std::optional<GstClockTime> at = heard();
    if (!at || entries_.empty()) return std::nullopt;
    const GstClockTimeDiff offset =
            entries_.front().joined ? entries_.front().joined->offset : GstClockTimeDiff(0);
    return std::max(0.0, double(GstClockTimeDiff(*at) - offset) / GST_SECOND);
}

std::optional<double> PlaybackPipeline::reportedDuration() const {
    gint64 ns = 0;
    if (!entries_.empty() &&
        gst_pad_peer_query_duration(entries_.front().joinPad, GST_FORMAT_TIME, &ns) && ns > 0)
        return double(ns) / GST_SECOND;
    return std::nullopt;
}

std::int64_t PlaybackPipeline::byteLength() const {
    gint64 bytes = 0;
    if (!entries_.empty() &&
        gst_pad_peer_query_duration(entries_.front().joinPad, GST_FORMAT_BYTES, &bytes) &&
        bytes > 0)
        return bytes;
    return 0;
}

namespace {
// The tags the file's stream carries so far, merged (its sticky tag events, stream and global).
GstTagList* TagsOf(GstPad* source) {
    GstTagList* merged = gst_tag_list_new_empty();
    if (!source) return merged;
    for (guint i = 0;; ++i) {
        GstEvent* event = gst_pad_get_sticky_event(source, GST_EVENT_TAG, i);
        if (!event) break;
        GstTagList* list = nullptr;
        gst_event_parse_tag(event, &list);
        gst_tag_list_insert(merged, list, GST_TAG_MERGE_KEEP);
        gst_event_unref(event);
    }
    return merged;
}
}  // namespace

unsigned PlaybackPipeline::bitrate() const {
    GstPad* source = playingSource();
    GstTagList* tags = TagsOf(source);
    if (source) gst_object_unref(source);
    guint bitrate = 0;
    if (!gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate))
        gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &bitrate);
    gst_tag_list_unref(tags);
    return bitrate;
}

MediaTags PlaybackPipeline::tags() const {
    GstPad* source = playingSource();
    GstTagList* list = TagsOf(source);
    if (source) gst_object_unref(source);
    auto text = [list](const char* tag) {
        gchar* value = nullptr;
        std::string out;
        if (gst_tag_list_get_string(list, tag, &value)) {
            out = value;
            g_free(value);
        }
        return out;
    };
    MediaTags tags{text(GST_TAG_TITLE), text(GST_TAG_ARTIST), text(GST_TAG_ALBUM)};
    gst_tag_list_unref(list);
    return tags;
}

AppError PlaybackPipeline::takeBusError(const std::string& fallback, const std::string& path) {
    const gint64 deadline = g_get_monotonic_time() + gint64(kErrorTimeout / GST_USECOND);
    for (;;) {
        const gint64 left = deadline - g_get_monotonic_time();
        GstMessage* msg =
                left > 0 ? gst_bus_timed_pop_filtered(bus_, GstClockTime(left) * GST_USECOND,
                                                      GST_MESSAGE_ERROR)
                         : nullptr;
        if (!msg) return StateChangeError(fallback);
        if (fromFollower(msg)) {
            gst_message_unref(msg);
            continue;
        }
        raisedError_ = gst_message_get_seqnum(msg);
        AppError e = ErrorFromMessage(msg, path);
        gst_message_unref(msg);
        return e;
    }
}

}  // namespace quavero::gst
