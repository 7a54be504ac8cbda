#include "engine/gst/StreamTimeline.h"

#include <utility>

namespace quavero::gst {
namespace {
constexpr const char* kEntryKey = "quavero-entry";
}

void SetEntryOfPad(GstPad* pad, std::uint64_t entry) {
    g_object_set_data(G_OBJECT(pad), kEntryKey, GSIZE_TO_POINTER(gsize(entry)));
}

std::uint64_t EntryOfPad(GstPad* pad) {
    return pad ? std::uint64_t(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(pad), kEntryKey))) : 0;
}

StreamTimeline::StreamTimeline(GstElement* join, std::function<void(const JoinedFile&)> entered) :
    join_(join), entered_(std::move(entered)) {
    reset();
}

void StreamTimeline::attach() {
    GstPad* out = gst_element_get_static_pad(join_, "src");
    gst_pad_add_probe(
            out,
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                            GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            &StreamTimeline::OnOutput, this, nullptr);
    gst_object_unref(out);
}

void StreamTimeline::reset() {
    gst_segment_init(&heard_, GST_FORMAT_TIME);
    gst_segment_init(&joined_, GST_FORMAT_TIME);
    begun_ = false;
    restamping_ = false;
    entering_ = false;
    entry_ = 0;
}

GstPadProbeReturn StreamTimeline::OnOutput(GstPad*, GstPadProbeInfo* info, gpointer data) {
    return static_cast<StreamTimeline*>(data)->onOutput(info);
}

GstPadProbeReturn StreamTimeline::onOutput(GstPadProbeInfo* info) {
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        if (!restamping_) return GST_PAD_PROBE_OK;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        // Its decoder has clipped it to its segment; the segments of the join run at rate 1.
        if (!GST_CLOCK_TIME_IS_VALID(pts) || pts < joined_.start) return GST_PAD_PROBE_OK;
        const GstClockTime running = pts - joined_.start + joined_.base;
        if (running < heard_.base) return GST_PAD_PROBE_OK;
        // On the heard stream's segment (rate 1): its position, then its time stamp.
        const GstClockTime at = heard_.time + (running - heard_.base);
        buffer = gst_buffer_make_writable(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        GST_BUFFER_PTS(buffer) = heard_.start + (running - heard_.base);
        GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
        // A decoder marks its first buffer as a break, and the sound output places a break by
        // its time stamp, rounded to a sample on the clock: a file resampled, or one whose
        // container rounds its times to the millisecond (ASF), then overwrote a sample or up to
        // 40 of the file before. The joined stream has no break: the output lays it after the
        // last sample it holds.
        GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_DISCONT);
        GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_RESYNC);
        if (std::exchange(entering_, false)) {
            const GstClockTime own = gst_segment_to_stream_time(&joined_, GST_FORMAT_TIME, pts);
            entered_({entry_, at, GstClockTimeDiff(at) - GstClockTimeDiff(own)});
        }
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_STOP: {
        // A seek in the file that plays: it begins the timeline afresh.
        const std::uint64_t playing = entry_;
        reset();
        entry_ = playing;
        return GST_PAD_PROBE_OK;
    }
    case GST_EVENT_STREAM_START: {
        GstPad* active = nullptr;
        g_object_get(join_, "active-pad", &active, nullptr);
        entry_ = EntryOfPad(active);
        if (active) gst_object_unref(active);
        entering_ = begun_;
        return GST_PAD_PROBE_OK;
    }
    case GST_EVENT_SEGMENT:
        if (!begun_) {
            gst_event_copy_segment(event, &heard_);
            begun_ = heard_.format == GST_FORMAT_TIME && heard_.rate == 1.0;
            if (!begun_ || heard_.stop == GST_CLOCK_TIME_NONE) return GST_PAD_PROBE_OK;
            // The files after it play on in it: it ends where the last of them ends.
            heard_.stop = GST_CLOCK_TIME_NONE;
            heard_.duration = GST_CLOCK_TIME_NONE;
            GstEvent* open = gst_event_new_segment(&heard_);
            gst_event_set_seqnum(open, gst_event_get_seqnum(event));
            gst_event_unref(event);
            GST_PAD_PROBE_INFO_DATA(info) = open;
            return GST_PAD_PROBE_OK;
        }
        gst_event_copy_segment(event, &joined_);
        restamping_ = joined_.format == GST_FORMAT_TIME;
        return GST_PAD_PROBE_DROP;
    default: return GST_PAD_PROBE_OK;
    }
}

}  // namespace quavero::gst
