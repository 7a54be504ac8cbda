#include "engine/gst/JoinHold.h"

#include <atomic>

namespace quavero::gst {

struct JoinHold::Fed {
    std::atomic<GstClockTime> until{GST_CLOCK_TIME_NONE};
    GstSegment segment{};  // the output's streaming thread's only
    GWeakRef queue;        // the queue before the output, still to be emptied into it
    Fed() { g_weak_ref_init(&queue, nullptr); }
    ~Fed() { g_weak_ref_clear(&queue); }
};

namespace {

using FedRef = std::shared_ptr<JoinHold::Fed>;

// While the queue still hands the output what it holds, the end looks again this soon.
constexpr GstClockTime kLookAgain = 10 * GST_MSECOND;

void DeleteFed(gpointer data) { delete static_cast<FedRef*>(data); }

GstPadProbeReturn OnFed(GstPad*, GstPadProbeInfo* info, gpointer data) {
    JoinHold::Fed& fed = **static_cast<FedRef*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!GST_BUFFER_PTS_IS_VALID(buffer) || fed.segment.format != GST_FORMAT_TIME)
            return GST_PAD_PROBE_OK;
        GstClockTime end = GST_BUFFER_PTS(buffer);
        if (GST_BUFFER_DURATION_IS_VALID(buffer)) end += GST_BUFFER_DURATION(buffer);
        fed.until = gst_segment_to_running_time(&fed.segment, GST_FORMAT_TIME, end);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        gst_event_copy_segment(event, &fed.segment);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        gst_segment_init(&fed.segment, GST_FORMAT_UNDEFINED);
        fed.until = GST_CLOCK_TIME_NONE;
    }
    return GST_PAD_PROBE_OK;
}

bool QueueHolds(JoinHold::Fed& fed) {
    auto* queue = static_cast<GstElement*>(g_weak_ref_get(&fed.queue));
    if (!queue) return false;
    guint buffers = 0;
    g_object_get(queue, "current-level-buffers", &buffers, nullptr);
    gst_object_unref(queue);
    return buffers > 0;
}

// The clock time at which to look again whether a file's end that has reached the join may
// pass it, or 0 to let it pass now: the pipeline is not playing, or the output holds no more
// than kLeftAtJoin and the queue before it is empty.
GstClockTime LookAgainAt(GstPad* joinPad, JoinHold::Fed& fed, GstClock** clock) {
    GstElement* join = GST_PAD_PARENT(joinPad);
    const GstClockTime until = fed.until;
    if (!join || GST_STATE(join) != GST_STATE_PLAYING ||
        GST_STATE_PENDING(join) != GST_STATE_VOID_PENDING || !GST_CLOCK_TIME_IS_VALID(until))
        return 0;
    *clock = gst_element_get_clock(join);
    if (!*clock) return 0;
    const GstClockTime now = gst_clock_get_time(*clock);
    const GstClockTime base = gst_element_get_base_time(join);
    if (base + until > now + JoinHold::kLeftAtJoin) return base + until - JoinHold::kLeftAtJoin;
    if (QueueHolds(fed)) return now + kLookAgain;
    gst_object_unref(*clock);
    *clock = nullptr;
    return 0;
}

struct Release {
    GstPad* pad;
    gulong probe;
    FedRef fed;
};

void DeleteRelease(gpointer data) {
    auto* release = static_cast<Release*>(data);
    gst_object_unref(release->pad);
    delete release;
}

GstPadProbeReturn OnJoinEvent(GstPad* pad, GstPadProbeInfo* info, gpointer data);

void Watch(GstPad* joinPad, const FedRef& fed) {
    gst_pad_add_probe(
            joinPad,
            GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            &OnJoinEvent, new FedRef(fed), &DeleteFed);
}

gboolean OnLookAgain(GstClock*, GstClockTime, GstClockID, gpointer data);

// Waits on the clock until at, then looks again; false where the clock would not wait.
bool WaitUntil(GstClock* clock, GstClockTime at, GstPad* pad, gulong probe, const FedRef& fed) {
    GstClockID id = gst_clock_new_single_shot_id(clock, at);
    auto* release = new Release{GST_PAD(gst_object_ref(pad)), probe, fed};
    const bool waiting =
            gst_clock_id_wait_async(id, &OnLookAgain, release, &DeleteRelease) == GST_CLOCK_OK;
    gst_clock_id_unref(id);
    gst_object_unref(clock);
    return waiting;
}

// On the clock's thread: the output has played down to the moment, or the queue has emptied
// into it since. Once both, the file's end goes on into the join, and the probe is put back
// for the file's next end (after a seek back), which finds the moment past and passes at once.
gboolean OnLookAgain(GstClock*, GstClockTime, GstClockID, gpointer data) {
    auto* release = static_cast<Release*>(data);
    GstClock* clock = nullptr;
    const GstClockTime at = LookAgainAt(release->pad, *release->fed, &clock);
    if (at && WaitUntil(clock, at, release->pad, release->probe, release->fed)) return TRUE;
    gst_pad_remove_probe(release->pad, release->probe);
    Watch(release->pad, release->fed);
    return TRUE;
}

GstPadProbeReturn OnJoinEvent(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_EOS) return GST_PAD_PROBE_PASS;
    const FedRef& fed = *static_cast<FedRef*>(data);
    GstClock* clock = nullptr;
    const GstClockTime at = LookAgainAt(pad, *fed, &clock);
    // Held on the file's own streaming thread, which has nothing more to give; a flush or a
    // stop wakes it as it wakes any blocked pad.
    return at && WaitUntil(clock, at, pad, info->id, fed) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_PASS;
}

}  // namespace

JoinHold::JoinHold(GstElement* queue, GstPad* outputEntry) :
    fed_(std::make_shared<Fed>()), entry_(GST_PAD(gst_object_ref(outputEntry))) {
    gst_segment_init(&fed_->segment, GST_FORMAT_UNDEFINED);
    g_weak_ref_set(&fed_->queue, queue);
    probe_ = gst_pad_add_probe(
            entry_,
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                            GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            &OnFed, new FedRef(fed_), &DeleteFed);
}

JoinHold::~JoinHold() {
    gst_pad_remove_probe(entry_, probe_);
    gst_object_unref(entry_);
}

void JoinHold::watch(GstPad* joinPad) const { Watch(joinPad, fed_); }

}  // namespace quavero::gst
