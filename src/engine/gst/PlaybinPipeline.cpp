#include "engine/gst/PlaybinPipeline.h"

#include "engine/EngineErrors.h"
#include "engine/gst/BalanceSwitch.h"
#include "engine/gst/GstErrorReport.h"
#include "media/MediaProbe.h"

#include <gst/base/gstbasesink.h>
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

// GST_DEBUG=quavero-join:5 follows each file taken, let through, refused and announced.
GST_DEBUG_CATEGORY_STATIC(join_debug);
#define GST_CAT_DEFAULT join_debug

namespace quavero::gst {

// The numbers of the engine's own errors are GStreamer's.
static_assert(gst_error_code::kCoreFailed == GST_CORE_ERROR_FAILED);
static_assert(gst_error_code::kCoreMissingPlugin == GST_CORE_ERROR_MISSING_PLUGIN);
static_assert(gst_error_code::kCoreStateChange == GST_CORE_ERROR_STATE_CHANGE);
static_assert(gst_error_code::kResourceNotFound == GST_RESOURCE_ERROR_NOT_FOUND);
static_assert(gst_error_code::kResourceOpenRead == GST_RESOURCE_ERROR_OPEN_READ);
static_assert(gst_error_code::kResourceOpenWrite == GST_RESOURCE_ERROR_OPEN_WRITE);
static_assert(gst_error_code::kStreamDemux == GST_STREAM_ERROR_DEMUX);

namespace {

// Loading a local file prerolls in well under 200 ms; a file that needs longer is broken,
// and the user hears why within two seconds. A MIDI file's first load also reads the
// soundfont (141 MB), which a slow machine may need a few seconds for.
constexpr GstClockTime kPrerollTimeout = 1800 * GST_MSECOND;
constexpr GstClockTime kMidiPrerollTimeout = 6 * GST_SECOND;
// How long a failed state change may take to put its ERROR message on the bus.
constexpr GstClockTime kErrorTimeout = 500 * GST_MSECOND;
constexpr GstClockTime kSettleTimeout = 2 * GST_SECOND;
// How often a join let through while the pipeline does not play looks again.
constexpr GstClockTime kNotPlayingPoll = 10 * GST_MSECOND;

// GstPlayFlags lives in playbin's private headers; these values are part of its ABI.
// Native audio: playsink adds no converters of its own, the output below has them.
constexpr guint kPlayFlagAudio = 1u << 1;
constexpr guint kPlayFlagNativeAudio = 1u << 5;

// fluiddec renders at a master gain of 0.2, far quieter than any recorded file.
constexpr double kMidiSynthGain = 1.0;

// scaletempo keeps the pitch when the segment rate changes; it sits in the path only while
// the rate is not 1, since at 1 it would change no sample and cost every buffer its passage.
// audiopanorama's simple method only attenuates one side, which is what a balance control
// does. Volume and balance sit in the output, past playbin's queue, so that a change is heard
// at once; the volume element passes buffers through untouched at unity gain, and so does
// audiopanorama at the centre (BalanceSwitch). The output has its own volume element:
// playbin's soft volume makes a new one for every file and never frees it. One converter
// ahead of them serves the decoder's format, the sound output takes any rate and both of
// panorama's formats.
constexpr const char* kFilterDescription = "audioconvert ! scaletempo ! audioconvert";
constexpr const char* kOutputPrefix =
        "audioconvert ! volume name=level ! audiopanorama name=balance method=simple ! ";
constexpr const char* kSystemOutput = "autoaudiosink name=output";

using MessageRef = std::shared_ptr<GstMessage>;

std::string FactoryName(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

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
        GST_DEBUG_CATEGORY_INIT(join_debug, "quavero-join", 0, "Quavero's track joins");
    });
    if (!failure.empty()) throw InitFailedError(failure);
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

// The play sink's queue, past the tempo filter, holds 1 s of what is heard: at 2x that is 2 s
// of the file, and a file shorter than that would be read to its end (and the file to follow
// it asked for) before the join into it is heard and what follows it named. Held to 1 s of the
// file at any speed, the joins read ahead as they do at 1x.
constexpr GstClockTime kReadAhead = GST_SECOND;
constexpr const char* kPlaySinkQueue = "aqueue";

void PaceReadAhead(GstElement* queue, double rate) {
    g_object_set(queue, "max-size-time", guint64(double(kReadAhead) / std::max(rate, 1.0)),
                 nullptr);
}

void OnElementSetup(GstElement*, GstElement* element, gpointer data) {
    const std::string factory = FactoryName(element);
    if (factory == "fluiddec") g_object_set(element, "synth-gain", kMidiSynthGain, nullptr);
    if (factory == "queue" && std::strcmp(GST_OBJECT_NAME(element), kPlaySinkQueue) == 0)
        PaceReadAhead(element, (*static_cast<std::shared_ptr<BusContext>*>(data))->rate);
}

// The end, a failure and a new length reach the user-interface thread as posted messages of
// their own. The bus runs this handler before it queues a message, so a wake-up that went on
// to read the bus could find it still empty and leave the message there unseen for good.
// What a load or Play waits for on the spot (ASYNC_DONE, ERROR, WARNING, ELEMENT) stays on
// the bus for that wait; every reset of the pipeline flushes what no wait took.
GstBusSyncReply OnBusSync(GstBus*, GstMessage* msg, gpointer data) {
    auto& ctx = *static_cast<std::shared_ptr<BusContext>*>(data);
    const auto type = GST_MESSAGE_TYPE(msg);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR ||
        type == GST_MESSAGE_DURATION_CHANGED) {
        const MessageRef ref(gst_message_ref(msg), &gst_message_unref);
        const std::uint64_t generation = ctx->generation.load();
        std::weak_ptr<BusContext> weak = ctx;
        ctx->post([weak, ref, generation] {
            if (auto c = weak.lock(); c && c->owner) c->owner->deliver(ref.get(), generation);
        });
    }
    if (type == GST_MESSAGE_STREAM_START) {
        // Posted once playbin has handled it: the stream's file is playbin's current one.
        JoinState& j = ctx->join;
        std::lock_guard<std::mutex> lock(j.mutex);
        ++j.streamsStarted;
        j.changed.notify_all();
    }
    switch (type) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_WARNING:
    case GST_MESSAGE_ELEMENT:
    case GST_MESSAGE_ASYNC_DONE: return GST_BUS_PASS;
    default:
        // A dropped message is the handler's to release; kept, it would hold its source
        // element and with it the decoders of every file ever loaded.
        gst_message_unref(msg);
        return GST_BUS_DROP;
    }
}

// playbin asks for the next file on a streaming thread when the current one is about to
// finish: the answer is what the user-interface thread named, never a wait on it.
void OnAboutToFinish(GstElement* playbin, gpointer data) {
    auto& ctx = *static_cast<std::shared_ptr<BusContext>*>(data);
    gchar* uri = nullptr;
    {
        JoinState& j = ctx->join;
        std::unique_lock<std::mutex> lock(j.mutex);
        // A file shorter than what playbin reads ahead asks for its follower before its own
        // stream has begun. Answered then, playbin would tear that file's group down from this
        // very thread (and hang); so the answer waits until the stream has started at the sink.
        // Its data is past this thread by now, so the track before plays on meanwhile. It also
        // waits out a seek, whose next flush would meet playbin's switch to the follower; but
        // not that flush itself, which waits for this thread: it gives up, and playbin asks
        // again once the file has been read to its end after the flush.
        const std::uint64_t resets = j.resets;
        const auto givesUp = [&] { return j.resets != resets || j.resetting || j.flushing; };
        const bool current = j.changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return givesUp() || ((j.blocking || j.streamsStarted >= j.streamsGiven) &&
                                 !j.changingState && !j.seeking);
        });
        if (!current || givesUp()) return;
        const std::size_t at = std::size_t(j.unseen) + j.taken.size();
        if (j.blocking) return;
        if (at >= j.chain.size()) {
            j.unanswered = true;
            return;
        }
        const std::string& file = j.chain[at];
        uri = gst_filename_to_uri(file.c_str(), nullptr);
        if (uri) {
            j.taken.push_back(file);
            ++j.streamsGiven;
            j.switching = true;
        }
        GST_INFO("took %s to follow (%d let through unheard, %zu named)", file.c_str(), j.unseen,
                 j.chain.size());
    }
    if (!uri) return;
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);
    const std::uint64_t generation = ctx->generation.load();
    std::weak_ptr<BusContext> weak = ctx;
    ctx->post([weak, generation] {
        if (auto c = weak.lock(); c && c->owner) c->owner->endPlayingStreamOnTime(generation);
    });
}

// playbin has set up the source of a group: the uri is its decoder's, and a state change of
// the bin may reach that decoder safely.
void OnSourceSetup(GstElement*, GstElement*, gpointer data) {
    JoinState& j = (*static_cast<std::shared_ptr<BusContext>*>(data))->join;
    std::lock_guard<std::mutex> lock(j.mutex);
    j.switching = false;
    j.changed.notify_all();
}

struct JoinAnnouncement {
    std::weak_ptr<BusContext> ctx;
    PipelineEvent event;
};

gboolean OnJoinHeard(GstClock*, GstClockTime, GstClockID, gpointer data) {
    auto* a = static_cast<JoinAnnouncement*>(data);
    if (auto ctx = a->ctx.lock()) ctx->postEvent(a->event);
    return TRUE;
}

// Posts the announcement when the element's running time reaches `running` (now if it has),
// or after `delay` without an element; takes it over. The wait is on the system clock: the pipeline's own (the sound server's)
// may be gone by the time it fires.
void PostAtRunningTime(GstElement* element, GstClockTime running, JoinAnnouncement* a,
                       GstClockTime delay = 0) {
    GstClock* clock = element ? gst_element_get_clock(element) : nullptr;
    if (clock) {
        const GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(element);
        if (GST_CLOCK_TIME_IS_VALID(running) && running > now) delay = running - now;
        gst_object_unref(clock);
    }
    bool waiting = false;
    if (delay > 0) {
        GstClock* system = gst_system_clock_obtain();
        GstClockID id = gst_clock_new_single_shot_id(system, gst_clock_get_time(system) + delay);
        waiting = gst_clock_id_wait_async(id, &OnJoinHeard, a, [](gpointer p) {
                      delete static_cast<JoinAnnouncement*>(p);
                  }) == GST_CLOCK_OK;
        gst_clock_id_unref(id);
        gst_object_unref(system);
    }
    if (!waiting) {
        if (auto ctx = a->ctx.lock()) ctx->postEvent(a->event);
        delete a;
    }
}

// At the output's entry: the queued file's stream passes only while it is still the one named;
// otherwise the output ends where the file before ends, and the end is reported as at any
// end. The first buffer of a stream that passed is announced when it is due to sound.
GstPadProbeReturn OnOutputData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto& ctx = *static_cast<std::shared_ptr<BusContext>*>(data);
    JoinState& j = ctx->join;
    std::unique_lock<std::mutex> lock(j.mutex);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        if (j.blocking) return GST_PAD_PROBE_DROP;
        j.lastData = g_get_monotonic_time();
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (GST_CLOCK_TIME_IS_VALID(j.restamp)) {
            buffer = gst_buffer_make_writable(buffer);
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            GST_BUFFER_PTS(buffer) = j.restamp;
            if (GST_BUFFER_DURATION_IS_VALID(buffer)) j.restamp += GST_BUFFER_DURATION(buffer);
            else j.restamp = GST_CLOCK_TIME_NONE;
        }
        if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer)) {
            j.end = gst_segment_to_running_time(
                    &j.segment, GST_FORMAT_TIME,
                    GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
        }
        if (!j.announce) return GST_PAD_PROBE_OK;
        j.announce = false;
        PipelineEvent entered;
        entered.kind = PipelineEvent::Kind::NextEntered;
        entered.generation = ctx->generation.load();
        entered.path = j.started;
        // Restamped, the joined stream's first buffers still hold the end of the track before:
        // its own first sample sounds when it would have without the restamp.
        GstClockTime running = gst_segment_to_running_time(
                &j.segment, GST_FORMAT_TIME, GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
        GST_INFO("%s enters the output at running time %" GST_TIME_FORMAT, j.started.c_str(),
                 GST_TIME_ARGS(running));
        if (GST_CLOCK_TIME_IS_VALID(running) && GST_CLOCK_TIME_IS_VALID(j.restamp))
            running = GstClockTime(std::max<gint64>(0, gint64(running) + j.shift));
        entered.seconds = GST_CLOCK_TIME_IS_VALID(running) ? double(running) / GST_SECOND : -1.0;
        lock.unlock();
        // The pipeline's clock is read on the user-interface thread, which alone takes the
        // pipeline down: the sound server's clock is only valid while its sink is up.
        ctx->postEvent(entered);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_STREAM_START:
        // The loaded file's own stream comes first, though a short file may have been read to
        // its end, and its follower taken, before that stream reached the output.
        if (!std::exchange(j.ownStreamSeen, true) || j.taken.empty()) return GST_PAD_PROBE_OK;
        if (j.unseen < int(j.chain.size()) && j.chain[std::size_t(j.unseen)] == j.taken.front()) {
            GST_INFO("let %s through", j.taken.front().c_str());
            ++j.unseen;
            j.started = j.taken.front();
            j.announce = true;
            j.joined = true;
            j.taken.pop_front();
            return GST_PAD_PROBE_OK;
        }
        GST_INFO("refused %s: no longer named", j.taken.front().c_str());
        j.taken.clear();
        j.blocking = true;
        j.changed.notify_all();
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_eos();
        return GST_PAD_PROBE_OK;
    case GST_EVENT_FLUSH_START:
        j.flushing = true;
        j.changed.notify_all();
        return GST_PAD_PROBE_OK;
    case GST_EVENT_FLUSH_STOP:
        j.flushing = false;
        j.blocking = false;
        j.end = GST_CLOCK_TIME_NONE;  // the running time starts again
        j.restamp = GST_CLOCK_TIME_NONE;
        return GST_PAD_PROBE_OK;
    case GST_EVENT_SEGMENT: {
        if (j.blocking) return GST_PAD_PROBE_DROP;
        gst_event_copy_segment(event, &j.segment);
        const bool joined = std::exchange(j.joined, false);
        j.restamp = GST_CLOCK_TIME_NONE;
        // scaletempo stamps what it still holds of the stream before with the joined
        // stream's first time, after the end of the last it let out: the sound output would
        // hear a break there, and play silence for it. The joined stream follows that end
        // instead, buffer after buffer, as its samples do.
        if (!joined || j.segment.applied_rate == 1.0 || !GST_CLOCK_TIME_IS_VALID(j.end) ||
            j.segment.format != GST_FORMAT_TIME || j.segment.rate != 1.0)
            return GST_PAD_PROBE_OK;
        const gint64 shift = gint64(j.segment.base) - gint64(j.end);
        j.shift = shift;
        j.segment.base = j.end;
        if (j.segment.stop != guint64(-1)) j.segment.stop = guint64(gint64(j.segment.stop) + shift);
        j.restamp = j.segment.start;
        GstEvent* following = gst_event_new_segment(&j.segment);
        gst_event_set_seqnum(following, gst_event_get_seqnum(event));
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = following;
        return GST_PAD_PROBE_OK;
    }
    default: return j.blocking ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }
}

// At the play sink's audio input, ahead of its stream synchronizer and the tempo filter. A
// stream that joins the one before starts its segment at rate 1: it would play at 1x, and
// scaletempo would let it through unstretched. Set to the speed of the last seek, it is
// stretched, and the synchronizer counts its running time at that speed, so that the stream
// after it starts where it ends. A seek's segment has its own rate.
GstPadProbeReturn OnStreamSegment(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto& ctx = *static_cast<std::shared_ptr<BusContext>*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT) return GST_PAD_PROBE_OK;
    const double rate = ctx->rate.load();
    const GstSegment* own = nullptr;
    gst_event_parse_segment(event, &own);
    if (rate == 1.0 || own->format != GST_FORMAT_TIME || own->rate != 1.0) return GST_PAD_PROBE_OK;
    GstSegment segment;
    gst_segment_copy_into(own, &segment);
    segment.rate = rate;
    GstEvent* paced = gst_event_new_segment(&segment);
    gst_event_set_seqnum(paced, gst_event_get_seqnum(event));
    gst_event_set_running_time_offset(paced, gst_event_get_running_time_offset(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = paced;
    return GST_PAD_PROBE_OK;
}

// playbin requests the play sink's audio input at each preroll and again for each file that
// joins; the probe goes on each, before any event reaches it.
void OnPlaySinkPad(GstElement*, GstPad* pad, gpointer data) {
    gchar* name = gst_pad_get_name(pad);
    const bool audio = GST_PAD_IS_SINK(pad) && g_str_has_prefix(name, "audio");
    g_free(name);
    if (!audio) return;
    gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &OnStreamSegment,
            new std::shared_ptr<BusContext>(*static_cast<std::shared_ptr<BusContext>*>(data)),
            [](gpointer p) { delete static_cast<std::shared_ptr<BusContext>*>(p); });
}

}  // namespace

void BusContext::postEvent(PipelineEvent event) {
    std::weak_ptr<BusContext> weak = shared_from_this();
    post([weak, event] {
        if (auto c = weak.lock(); c && c->owner) c->owner->receive(event);
    });
}

PlaybinPipeline::PlaybinPipeline(PostToUiThread post, std::string audioSink) :
    post_(std::move(post)), audioSink_(std::move(audioSink)) {
    busContext_->post = post_;
    busContext_->owner = this;
}

PlaybinPipeline::~PlaybinPipeline() {
    busContext_->owner = nullptr;
    shutdown();
}

PipelineMaker PlaybinPipeline::Maker() {
    return [](PostToUiThread post, std::string audioSink) -> std::unique_ptr<Pipeline> {
        return std::make_unique<PlaybinPipeline>(std::move(post), std::move(audioSink));
    };
}

void PlaybinPipeline::setReceiver(std::function<void(const PipelineEvent&)> receive) {
    receive_ = std::move(receive);
}

void PlaybinPipeline::deliver(GstMessage* msg, std::uint64_t generation) {
    if (!receive_) return;
    PipelineEvent event;
    event.generation = generation;
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
        GST_INFO("end of stream");
        event.kind = PipelineEvent::Kind::EndOfStream;
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        event.kind = PipelineEvent::Kind::DurationChanged;
        // Of the current media only: an earlier one's pipeline is gone.
        if (generation == busContext_->generation) event.seconds = reportedDuration().value_or(0.0);
        break;
    case GST_MESSAGE_ERROR: {
        // A load or Play that waited for this one has raised it already.
        if (gst_message_get_seqnum(msg) == raisedError_) return;
        // A file queued to follow that fails before its stream begins: the file before plays
        // to its end, and the open of the failed one at that end reports it in its own words.
        if (generation == busContext_->generation && output_ && !fromOutput(msg)) {
            JoinState& j = busContext_->join;
            std::lock_guard<std::mutex> lock(j.mutex);
            if (!j.taken.empty()) {
                // playbin now waits for that stream and never ends the one before; the watch
                // set when the file was taken reports that end when its last sample is due.
                j.chain.clear();
                j.followerFailed = true;
                watchAfter(GST_MSECOND, generation);  // judged by the shorter wait now
                return;
            }
        }
        event.kind = PipelineEvent::Kind::Failure;
        event.error = ErrorFromMessage(msg, path_);
        break;
    }
    default: return;
    }
    receive_(event);
}

void PlaybinPipeline::build() {
    if (playbin_) return;
    InitGstreamer();

    GstElement* pb = gst_element_factory_make("playbin", nullptr);
    if (!pb) throw NoPlaybinError();
    GError* err = nullptr;
    const bool system = audioSink_.empty();
    const std::string output = kOutputPrefix + (system ? std::string(kSystemOutput) : audioSink_);
    GstElement* sink = gst_parse_bin_from_description(output.c_str(), TRUE, &err);
    if (!sink) {
        gst_object_unref(gst_object_ref_sink(pb));
        AppError e = ErrorFromGError(err, nullptr, {});
        g_clear_error(&err);
        throw e;
    }

    playbin_ = GST_ELEMENT(gst_object_ref_sink(pb));
    panorama_ = gst_bin_get_by_name(GST_BIN(sink), "balance");
    level_ = gst_bin_get_by_name(GST_BIN(sink), "level");
    if (system) systemSink_ = gst_bin_get_by_name(GST_BIN(sink), "output");
    output_ = GST_ELEMENT(gst_object_ref(sink));
    g_object_set(playbin_, "flags", kPlayFlagAudio | kPlayFlagNativeAudio, "audio-sink", sink,
                 nullptr);
    filterInPath_ = false;
    g_signal_connect_data(
            playbin_, "element-setup", G_CALLBACK(OnElementSetup),
            new std::shared_ptr<BusContext>(busContext_),
            [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<BusContext>*>(p); },
            GConnectFlags(0));

    balanceSwitch_ = BalanceSwitch::AttachTo(panorama_);

    bool syncs = true;
    GstIterator* sinks = gst_bin_iterate_sinks(GST_BIN(output_));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) {
        GstElement* e = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_SINK(e) && !gst_base_sink_get_sync(GST_BASE_SINK(e))) syncs = false;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(sinks);
    busContext_->outputSyncs = syncs;
    g_signal_connect_data(
            playbin_, "about-to-finish", G_CALLBACK(OnAboutToFinish),
            new std::shared_ptr<BusContext>(busContext_),
            [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<BusContext>*>(p); },
            GConnectFlags(0));
    g_signal_connect_data(
            playbin_, "source-setup", G_CALLBACK(OnSourceSetup),
            new std::shared_ptr<BusContext>(busContext_),
            [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<BusContext>*>(p); },
            GConnectFlags(0));
    GstElement* playSink = gst_bin_get_by_name(GST_BIN(playbin_), "playsink");
    if (playSink) {
        g_signal_connect_data(
                playSink, "pad-added", G_CALLBACK(OnPlaySinkPad),
                new std::shared_ptr<BusContext>(busContext_),
                [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<BusContext>*>(p); },
                GConnectFlags(0));
        gst_object_unref(playSink);
    }
    GstPad* entry = gst_element_get_static_pad(output_, "sink");
    joinProbe_ = gst_pad_add_probe(
            entry,
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                            GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            &OnOutputData, new std::shared_ptr<BusContext>(busContext_),
            [](gpointer p) { delete static_cast<std::shared_ptr<BusContext>*>(p); });
    gst_object_unref(entry);

    bus_ = gst_element_get_bus(playbin_);
    gst_bus_set_sync_handler(
            bus_, &OnBusSync, new std::shared_ptr<BusContext>(busContext_),
            [](gpointer p) { delete static_cast<std::shared_ptr<BusContext>*>(p); });
}

void PlaybinPipeline::shutdown() {
    if (!playbin_) return;
    wakeFollowerWait();
    gst_element_set_state(playbin_, GST_STATE_NULL);
    {
        JoinState& j = busContext_->join;
        std::lock_guard<std::mutex> lock(j.mutex);
        j.resetting = false;
    }
    gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
    gst_object_unref(bus_);
    forgetPositionSink();
    if (output_) gst_object_unref(output_);
    output_ = nullptr;
    if (systemSink_) gst_object_unref(systemSink_);
    if (panorama_) gst_object_unref(panorama_);
    if (level_) gst_object_unref(level_);
    level_ = nullptr;
    gst_object_unref(playbin_);
    bus_ = nullptr;
    systemSink_ = nullptr;
    panorama_ = nullptr;
    playbin_ = nullptr;
    balanceSwitch_.reset();
}

void PlaybinPipeline::forgetPositionSink() {
    if (positionSink_) gst_object_unref(positionSink_);
    positionSink_ = nullptr;
}

void PlaybinPipeline::wakeFollowerWait() {
    JoinState& j = busContext_->join;
    std::lock_guard<std::mutex> lock(j.mutex);
    ++j.resets;
    j.resetting = true;
    j.changed.notify_all();
}

void PlaybinPipeline::drop() {
    forgetPositionSink();
    wakeFollowerWait();  // the state change waits for the streaming threads
    if (playbin_) {
        gst_element_set_state(playbin_, GST_STATE_NULL);
        gst_bus_set_flushing(bus_, TRUE);
        gst_bus_set_flushing(bus_, FALSE);
    }
    ++busContext_->generation;
    JoinState& j = busContext_->join;
    std::lock_guard<std::mutex> lock(j.mutex);
    j.chain.clear();
    j.unseen = 0;
    j.taken.clear();
    j.started.clear();
    j.blocking = false;
    j.announce = false;
    j.ownStreamSeen = false;
    j.followerFailed = false;
    j.streamsGiven = 1;
    j.streamsStarted = 0;
    j.resetting = false;
    j.flushing = false;
    j.switching = false;
    j.unanswered = false;
    j.end = GST_CLOCK_TIME_NONE;
    j.joined = false;
    j.restamp = GST_CLOCK_TIME_NONE;
    pausedAt_ = -1;
}

bool PlaybinPipeline::movedOn() const {
    JoinState& j = busContext_->join;
    std::lock_guard<std::mutex> lock(j.mutex);
    return !j.taken.empty() || j.blocking;
}

void PlaybinPipeline::setNext(const std::vector<std::string>& files) {
    // A seek that read the rest of the file (its end within what playbin reads ahead, the more
    // so at a higher speed) asked for the next file before it was named. While nothing has
    // played since, the same seek once more asks again, unheard.
    bool settled = false;
    if (pausedAt_ >= 0) {
        GstState state = GST_STATE_NULL;
        GstState pending = GST_STATE_VOID_PENDING;
        gst_element_get_state(playbin_, &state, &pending, 0);
        settled = state == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING;
    }
    JoinState& j = busContext_->join;
    bool missed = false;
    {
        std::lock_guard<std::mutex> lock(j.mutex);
        j.chain = files;
        missed = settled && j.unanswered && !files.empty();
        // Decided with the naming: playbin, still reading, may ask again any moment, and an
        // answer to that must not meet the seek below.
        if (missed) j.seeking = true;
    }
    if (missed) seek(segmentRate_, double(pausedAt_) / GST_SECOND);
}

void PlaybinPipeline::receive(PipelineEvent event) {
    JoinState& j = busContext_->join;
    if (event.kind == PipelineEvent::Kind::NextStarted &&
        event.generation == busContext_->generation) {
        path_ = event.path;  // the joined file's failures name it
        GST_INFO("%s sounds", event.path.c_str());
        std::lock_guard<std::mutex> lock(j.mutex);
        if (j.unseen > 0) --j.unseen;
        // What follows is named after the joined file now.
        if (!j.chain.empty() && j.chain.front() == event.path) j.chain.erase(j.chain.begin());
        else j.chain.clear();
    }
    if (event.kind == PipelineEvent::Kind::Overdue) return endPlayingStreamOnTime(event.generation);
    if (event.kind == PipelineEvent::Kind::NextEntered) {
        if (event.generation != busContext_->generation || !playbin_) return;
        if (event.seconds >= 0 && busContext_->outputSyncs) {
            GstState current = GST_STATE_NULL;
            gst_element_get_state(playbin_, &current, nullptr, 0);
            // Prerolled but not yet playing (or paused): the clock does not run, and the
            // stream is heard only once it does.
            if (current != GST_STATE_PLAYING) {
                auto* a = new JoinAnnouncement{busContext_, event};
                return PostAtRunningTime(nullptr, GST_CLOCK_TIME_NONE, a, kNotPlayingPoll);
            }
            event.kind = PipelineEvent::Kind::NextStarted;
            auto* a = new JoinAnnouncement{busContext_, event};
            return PostAtRunningTime(playbin_, GstClockTime(event.seconds * GST_SECOND), a);
        }
        event.kind = PipelineEvent::Kind::NextStarted;
        return receive(event);
    }
    if (receive_) receive_(event);
}

// A file taken to follow that has not begun when the one before is due to end (it failed, or
// its decoder never found a stream) would leave playbin waiting for it: its stream is refused,
// and the end is reported as at any end, where the open of that file reports what fails.
void PlaybinPipeline::endPlayingStreamOnTime(std::uint64_t generation) {
    if (generation != busContext_->generation || !playbin_) return;
    // This long past the moment the last sample taken in was due, the track before has been
    // played whole. A sink may hold far more than that ahead (PulseAudio grows its buffer on a
    // busy machine), so the wait is on the stream's running time, which a pause stops too.
    // Once the follower has failed, half a second; before, a busy machine can hold the data
    // back for that long, and the follower is given longer.
    const GstClockTime overdue =
            busContext_->join.followerFailed ? 500 * GST_MSECOND : 3 * GST_SECOND;
    JoinState& j = busContext_->join;
    std::optional<GstClockTime> now;  // the running time, where the output keeps to the clock
    if (busContext_->outputSyncs) {
        GstState current = GST_STATE_NULL;
        gst_element_get_state(playbin_, &current, nullptr, 0);
        GstClock* clock = current == GST_STATE_PLAYING ? gst_element_get_clock(playbin_) : nullptr;
        if (!clock) return watchAfter(overdue, generation);
        now = gst_clock_get_time(clock) - gst_element_get_base_time(playbin_);
        gst_object_unref(clock);
    }
    GstClockTime late = 0;
    {
        std::lock_guard<std::mutex> lock(j.mutex);
        if (j.taken.empty()) return;  // it began, or was refused and the output ended
        // An output that does not keep to the clock takes data as fast as it comes: a
        // follower that never starts leaves it with nothing.
        const GstClockTime since = now ? j.end : GstClockTime(j.lastData) * GST_USECOND;
        const GstClockTime at = now ? *now : GstClockTime(g_get_monotonic_time()) * GST_USECOND;
        late = GST_CLOCK_TIME_IS_VALID(since) && at > since ? at - since : 0;
        GST_INFO("%" GST_TIME_FORMAT " past the last sample taken in", GST_TIME_ARGS(late));
        if (late >= overdue) {
            j.taken.clear();
            j.chain.clear();
            j.blocking = true;
            j.changed.notify_all();
        }
    }
    if (late < overdue) return watchAfter(overdue - late, generation);
    PipelineEvent event;
    event.kind = PipelineEvent::Kind::EndOfStream;
    event.generation = generation;
    receive(event);
}

void PlaybinPipeline::watchAfter(GstClockTime delay, std::uint64_t generation) {
    auto* a = new JoinAnnouncement{busContext_, {}};
    a->event.kind = PipelineEvent::Kind::Overdue;
    a->event.generation = generation;
    PostAtRunningTime(nullptr, GST_CLOCK_TIME_NONE, a, delay);
}

// Whether a message comes from the output (the levels and the sound sink) rather than from
// the files' sources and decoders.
bool PlaybinPipeline::fromOutput(GstMessage* msg) const {
    for (GstObject* o = GST_MESSAGE_SRC(msg); o; o = GST_OBJECT_PARENT(o)) {
        if (o == GST_OBJECT(output_)) return true;
    }
    return false;
}

void PlaybinPipeline::setUri(const std::string& path) {
    GError* err = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &err);
    if (!uri) {
        AppError e = ErrorFromGError(err, nullptr, path);
        g_clear_error(&err);
        throw e;
    }
    g_object_set(playbin_, "uri", uri, nullptr);
    g_free(uri);
    path_ = path;
}

void PlaybinPipeline::useFilterFor(double rate) {
    const bool wanted = rate != 1.0;
    if (wanted == filterInPath_) return;
    GstElement* filter = nullptr;
    if (wanted) {
        GError* err = nullptr;
        filter = gst_parse_bin_from_description(kFilterDescription, TRUE, &err);
        if (!filter) {
            AppError e = ErrorFromGError(err, nullptr, {});
            g_clear_error(&err);
            throw e;
        }
    }
    g_object_set(playbin_, "audio-filter", filter, nullptr);
    filterInPath_ = wanted;
}

void PlaybinPipeline::preroll(const std::string& path) {
    // A stream starts at its own speed; the seek that follows at another sets it, and the
    // streams that join it take that one.
    segmentRate_ = 1.0;
    busContext_->rate = 1.0;
    const GstStateChangeReturn ret = gst_element_set_state(playbin_, GST_STATE_PAUSED);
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
        switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_ASYNC_DONE: done = GST_MESSAGE_SRC(msg) == GST_OBJECT(playbin_); break;
        case GST_MESSAGE_ERROR:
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
            if (gst_is_missing_plugin_message(msg)) {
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
}

// autoaudiosink quietly falls back to a fakesink when no sound server or device answers; the
// user would see a playing track and hear nothing.
void PlaybinPipeline::checkSoundOutput(const std::vector<std::string>& warnings,
                                       const std::string& path) {
    if (!systemSink_) return;
    bool fallback = false;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(systemSink_));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        if (FactoryName(GST_ELEMENT(g_value_get_object(&item))) == "fakesink") fallback = true;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (fallback) throw NoSoundOutputError(warnings, path);
}

// The first buffers after a seek that changes the rate can leave scaletempo unstretched (it
// passes 1x through untouched): at 2x a track then began with a few tens of milliseconds at
// twice the pitch, or lost them. A second seek at the rate now set flushes those.
bool PlaybinPipeline::seek(double rate, double seconds) {
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const auto ns = gint64(std::llround(seconds * GST_SECOND));
    {
        // A follower taken switches playbin's groups once about-to-finish returns; a flush in
        // the middle of that switch leaves the new group unlinked, and the pipeline silent for
        // good. So the seek and the answer exclude each other: a follower already taken
        // refuses the seek, and an answer from now on waits until the seek has settled.
        JoinState& j = busContext_->join;
        std::lock_guard<std::mutex> lock(j.mutex);
        if (!j.taken.empty() || j.blocking) {
            j.seeking = false;
            j.changed.notify_all();
            return false;
        }
        j.seeking = true;
        j.unanswered = false;
        j.changed.notify_all();
    }
    busContext_->rate = rate;  // for the streams that join this one
    pausedAt_ = ns;
    if (GstElement* queue = gst_bin_get_by_name(GST_BIN(playbin_), kPlaySinkQueue)) {
        PaceReadAhead(queue, rate);
        gst_object_unref(queue);
    }
    for (int pass = rate != segmentRate_ ? 2 : 1; pass > 0; --pass) {
        gst_element_seek(playbin_, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, ns,
                         GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        waitSettled();
    }
    endSeek();
    segmentRate_ = rate;
    return true;
}

void PlaybinPipeline::endSeek() {
    JoinState& j = busContext_->join;
    std::lock_guard<std::mutex> lock(j.mutex);
    j.seeking = false;
    j.changed.notify_all();
}

void PlaybinPipeline::waitSettled() const {
    gst_element_get_state(playbin_, nullptr, nullptr, kSettleTimeout);
}

// playbin adds the decoder of a follower's group to the bin before it gives it the uri, on the
// streaming thread, once about-to-finish has returned; a state change of the bin between the
// two fails that file. The switch is over in well under a millisecond, and ends in the group's
// source set up (or in a failure of the group, which the limit covers); an answer that comes
// meanwhile waits for the state change, which waits for no streaming thread on the way
// between PAUSED and PLAYING.
GstStateChangeReturn PlaybinPipeline::changeState(GstState state) {
    JoinState& j = busContext_->join;
    {
        std::unique_lock<std::mutex> lock(j.mutex);
        if (!j.changed.wait_for(lock, std::chrono::seconds(1), [&] { return !j.switching; }))
            j.switching = false;
        j.changingState = true;
    }
    const GstStateChangeReturn ret = gst_element_set_state(playbin_, state);
    std::lock_guard<std::mutex> lock(j.mutex);
    j.changingState = false;
    j.changed.notify_all();
    return ret;
}

bool PlaybinPipeline::setPlaying() {
    pausedAt_ = -1;
    return changeState(GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void PlaybinPipeline::setPausedAndSettle() {
    pausedAt_ = -1;  // it has played since any seek
    changeState(GST_STATE_PAUSED);
    waitSettled();
}

// playbin answers a position query with its one sink's answer, reached through the bins of
// playbin, its play sink, the output and autoaudiosink, each iterating its children. The
// sink is asked directly: the same answer, without that walk twice a second while playing.
std::optional<double> PlaybinPipeline::position() const {
    if (!positionSink_ && output_) {
        GstIterator* it = gst_bin_iterate_recurse(GST_BIN(output_));
        GValue item = G_VALUE_INIT;
        while (!positionSink_ && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstElement* element = GST_ELEMENT(g_value_get_object(&item));
            if (GST_IS_BASE_SINK(element)) positionSink_ = GST_ELEMENT(gst_object_ref(element));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    gint64 ns = 0;
    if (gst_element_query_position(positionSink_ ? positionSink_ : playbin_, GST_FORMAT_TIME,
                                   &ns) &&
        ns >= 0)
        return double(ns) / GST_SECOND;
    return std::nullopt;
}

std::optional<double> PlaybinPipeline::reportedDuration() const {
    gint64 ns = 0;
    if (gst_element_query_duration(playbin_, GST_FORMAT_TIME, &ns) && ns > 0)
        return double(ns) / GST_SECOND;
    return std::nullopt;
}

unsigned PlaybinPipeline::bitrate() const {
    guint bitrate = 0;
    GstTagList* tags = nullptr;
    g_signal_emit_by_name(playbin_, "get-audio-tags", 0, &tags);
    if (tags) {
        if (!gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate))
            gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &bitrate);
        gst_tag_list_unref(tags);
    }
    return bitrate;
}

std::int64_t PlaybinPipeline::byteLength() const {
    gint64 bytes = 0;
    if (gst_element_query_duration(playbin_, GST_FORMAT_BYTES, &bytes) && bytes > 0) return bytes;
    return 0;
}

// The prerolled stream's tags, merged by playbin from every element that found some.
MediaTags PlaybinPipeline::tags() const {
    GstTagList* list = nullptr;
    g_signal_emit_by_name(playbin_, "get-audio-tags", 0, &list);
    if (!list) return {};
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

AppError PlaybinPipeline::takeBusError(const std::string& fallback, const std::string& path) {
    GstMessage* msg = gst_bus_timed_pop_filtered(bus_, kErrorTimeout, GST_MESSAGE_ERROR);
    if (!msg) return StateChangeError(fallback);
    raisedError_ = gst_message_get_seqnum(msg);
    AppError e = ErrorFromMessage(msg, path);
    gst_message_unref(msg);
    return e;
}

void PlaybinPipeline::setVolume(double amplitude, bool mute) {
    if (!level_) return;
    g_object_set(level_, "volume", amplitude, "mute", gboolean(mute), nullptr);
}

void PlaybinPipeline::setPanorama(double panorama) {
    if (!panorama_) return;
    // The value first: a buffer that meets the old mode with the new value sounds as if the
    // change had come one buffer later.
    g_object_set(panorama_, "panorama", gfloat(panorama), nullptr);
    balanceSwitch_->setCentred(panorama == 0.0);
}

}  // namespace quavero::gst
