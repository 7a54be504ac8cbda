#include "engine/gst/SpeedPath.h"

#include <gst/audio/audio.h>

#include <algorithm>
#include <utility>

namespace quavero::gst {
namespace {

// How much of what went into the speed element is kept to go on past it: more than it holds.
constexpr GstClockTime kHeldFor = GST_SECOND;

GstPad* PadOf(GstElement* element, const char* name) {
    return gst_element_get_static_pad(element, name);
}

void Relink(GstPad* from, GstPad* to) {
    if (GstPad* peer = gst_pad_get_peer(from)) {
        gst_pad_unlink(from, peer);
        gst_object_unref(peer);
    }
    // The pads already carry the one format: nothing to ask of either side.
    gst_pad_link_full(from, to, GST_PAD_LINK_CHECK_NOTHING);
}

// A sticky event that a new link sends again: the same caps or the same stream once more.
bool SameAsHeld(GstPad* pad, GstEvent* event) {
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        GstCaps* current = gst_pad_get_current_caps(pad);
        const bool same = current && gst_caps_is_equal(current, caps);
        if (current) gst_caps_unref(current);
        return same;
    }
    GstEvent* held = gst_pad_get_sticky_event(pad, GST_EVENT_STREAM_START, 0);
    if (!held) return false;
    const gchar* id = nullptr;
    const gchar* heldId = nullptr;
    gst_event_parse_stream_start(event, &id);
    gst_event_parse_stream_start(held, &heldId);
    const bool same = id && heldId && g_str_equal(id, heldId);
    gst_event_unref(held);
    return same;
}

}  // namespace

SpeedPath::SpeedPath(GstElement* format, GstElement* first, GstElement* last, GstElement* level,
                     std::function<void(const Switch&)> switched) :
    formatOut_(PadOf(format, "src")),
    firstIn_(PadOf(first, "sink")),
    lastOut_(PadOf(last, "src")),
    levelIn_(PadOf(level, "sink")),
    switched_(std::move(switched)) {
    gst_segment_init(&out_, GST_FORMAT_TIME);
    formatProbe_ = gst_pad_add_probe(formatOut_, GST_PAD_PROBE_TYPE_BUFFER, &SpeedPath::OnFormat,
                                     this, nullptr);
    levelProbe_ = gst_pad_add_probe(
            levelIn_,
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                            GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            &SpeedPath::OnLevel, this, nullptr);
}

SpeedPath::~SpeedPath() {
    gst_pad_remove_probe(formatOut_, formatProbe_);
    gst_pad_remove_probe(levelIn_, levelProbe_);
    for (GstPad* pad : {formatOut_, firstIn_, lastOut_, levelIn_}) gst_object_unref(pad);
}

void SpeedPath::setNow(bool sped) {
    wanted_ = sped;
    if (sped != linked_) link(sped);
}

bool SpeedPath::set(bool sped) {
    wanted_ = sped;
    return sped != linked_;
}

void SpeedPath::reset() {
    gst_segment_init(&out_, GST_FORMAT_TIME);
    segmented_ = false;
    next_ = GST_CLOCK_TIME_NONE;
    shift_ = 0;
    rebase_ = false;
    given_ = GST_CLOCK_TIME_NONE;
    held_.clear();
    made_ = GST_CLOCK_TIME_NONE;
    ++epoch_;
}

void SpeedPath::link(bool sped) {
    if (sped) {
        Relink(formatOut_, firstIn_);
        Relink(lastOut_, levelIn_);
    } else {
        if (GstPad* peer = gst_pad_get_peer(lastOut_)) {
            gst_pad_unlink(lastOut_, peer);
            gst_object_unref(peer);
        }
        Relink(formatOut_, levelIn_);
    }
    linked_ = sped;
}

GstPadProbeReturn SpeedPath::OnFormat(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    return static_cast<SpeedPath*>(data)->onFormat(pad, GST_PAD_PROBE_INFO_BUFFER(info));
}

// Before a buffer leaves the format filter: the path it is to take. A pad's new peer is sent
// its sticky events (the stream, the caps, the segment) before the buffer.
GstPadProbeReturn SpeedPath::onFormat(GstPad* pad, GstBuffer* buffer) {
    const bool sped = wanted_;
    GstClockTime inAt = GST_CLOCK_TIME_NONE;
    if (sped || linked_) {
        if (GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            inAt = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
            gst_event_unref(event);
        }
    }
    if (sped == linked_) {
        if (sped) hold(buffer, inAt);
        return GST_PAD_PROBE_OK;
    }
    const GstClockTime outAt = given_;
    link(sped);
    rebase_ = true;
    if (sped) {
        held_.clear();
        made_ = GST_CLOCK_TIME_NONE;
        hold(buffer, inAt);
    } else {
        // What the speed element holds and has not yet played goes on past it, from where
        // its output came to in the stream.
        inAt = std::min(made_, inAt);
        replayFrom(pad, inAt);
    }
    if (GST_CLOCK_TIME_IS_VALID(outAt) && GST_CLOCK_TIME_IS_VALID(inAt))
        switched_({outAt, inAt, sped ? rate_.load() : 1.0, epoch_});
    return GST_PAD_PROBE_OK;
}

void SpeedPath::hold(GstBuffer* buffer, GstClockTime inAt) {
    if (!GST_CLOCK_TIME_IS_VALID(inAt)) return;
    if (!GST_CLOCK_TIME_IS_VALID(made_)) made_ = inAt;  // the first buffer since a start
    held_.push_back({BufferRef(gst_buffer_ref(buffer), &gst_buffer_unref), inAt});
    while (held_.size() > 1 && inAt - held_.front().inAt > kHeldFor) held_.pop_front();
}

void SpeedPath::replayFrom(GstPad* format, GstClockTime from) {
    GstAudioInfo audio;
    GstCaps* caps = gst_pad_get_current_caps(format);
    const bool known = caps && gst_audio_info_from_caps(&audio, caps);
    if (caps) gst_caps_unref(caps);
    std::deque<Held> held;
    held.swap(held_);
    if (!known || !GST_CLOCK_TIME_IS_VALID(from)) return;
    for (const Held& h : held) {
        GstBuffer* buffer = h.buffer.get();
        const gsize size = gst_buffer_get_size(buffer);
        gsize skip = 0;
        if (h.inAt < from)
            skip = gsize(gst_util_uint64_scale_round(from - h.inAt, audio.rate, GST_SECOND)) *
                   gsize(audio.bpf);
        if (skip >= size) continue;
        GstBuffer* part = gst_buffer_copy_region(buffer, GST_BUFFER_COPY_ALL, skip, size - skip);
        const GstClockTime cut = gst_util_uint64_scale(skip / audio.bpf, GST_SECOND, audio.rate);
        GST_BUFFER_PTS(part) = GST_BUFFER_PTS(buffer) + cut;
        if (GST_BUFFER_DURATION_IS_VALID(buffer))
            GST_BUFFER_DURATION(part) = GST_BUFFER_DURATION(buffer) - cut;
        if (gst_pad_chain(levelIn_, part) != GST_FLOW_OK) return;
    }
}

GstPadProbeReturn SpeedPath::OnLevel(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    return static_cast<SpeedPath*>(data)->onLevel(pad, info);
}

// The sound output sees one stream: the first segment after a start or a flush, and buffers
// that follow on from the last, whichever path they took. Within a path the time stamps run
// on as they came; at a switch they are moved to follow on from what the output holds.
GstPadProbeReturn SpeedPath::onLevel(GstPad* pad, GstPadProbeInfo* info) {
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstClockTime pts = GST_BUFFER_PTS(buffer);
        if (!GST_CLOCK_TIME_IS_VALID(pts)) return GST_PAD_PROBE_OK;
        if (std::exchange(rebase_, false) && GST_CLOCK_TIME_IS_VALID(next_))
            shift_ = GstClockTimeDiff(next_) - GstClockTimeDiff(pts);
        if (shift_ != 0 && GstClockTimeDiff(pts) + shift_ >= 0) {
            buffer = gst_buffer_make_writable(buffer);
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            pts = GstClockTime(GstClockTimeDiff(pts) + shift_);
            GST_BUFFER_PTS(buffer) = pts;
            GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
        }
        const GstClockTime length = GST_BUFFER_DURATION(buffer);
        next_ = GST_CLOCK_TIME_IS_VALID(length) ? pts + length : GST_CLOCK_TIME_NONE;
        if (linked_ && GST_CLOCK_TIME_IS_VALID(length) && GST_CLOCK_TIME_IS_VALID(made_))
            made_ += GstClockTime(double(length) * rate_);
        if (segmented_ && GST_CLOCK_TIME_IS_VALID(next_))
            given_ = gst_segment_to_stream_time(&out_, GST_FORMAT_TIME, next_);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_STOP: reset(); return GST_PAD_PROBE_OK;
    case GST_EVENT_SEGMENT:
        if (segmented_) return GST_PAD_PROBE_DROP;
        gst_event_copy_segment(event, &out_);
        segmented_ = true;
        return GST_PAD_PROBE_OK;
    case GST_EVENT_CAPS:
    case GST_EVENT_STREAM_START:
        return SameAsHeld(pad, event) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    default: return GST_PAD_PROBE_OK;
    }
}

}  // namespace quavero::gst
