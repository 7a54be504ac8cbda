#include "engine/gst/PlaybackPipeline.h"

#include "engine/EngineErrors.h"
#include "engine/gst/BalanceSwitch.h"
#include "engine/gst/FileDecoder.h"
#include "engine/gst/GstErrorReport.h"
#include "engine/gst/GstRuntime.h"
#include "engine/gst/SpeedPath.h"

#include <gst/base/gstbasesink.h>

#include <algorithm>
#include <utility>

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

// fluiddec renders at a master gain of 0.2, far quieter than any recorded file.
constexpr double kMidiSynthGain = 1.0;
// How often a join due while the output does not run looks again.
constexpr GstClockTime kNotPlayingPoll = 10 * GST_MSECOND;
// A joined file is announced once what is heard is this close to its first sample.
constexpr GstClockTime kDueMargin = GST_MSECOND;

using MessageRef = std::shared_ptr<GstMessage>;
using LinkRef = std::shared_ptr<PipelineLink>;

void OnDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
    if (FactoryName(element) == "fluiddec")
        g_object_set(element, "synth-gain", kMidiSynthGain, nullptr);
}

// The end, a failure and a new length reach the user-interface thread as posted messages of
// their own. The bus runs this handler before it queues a message, so a wake-up that went on
// to read the bus could find it still empty and leave the message there unseen for good.
// What a load or Play waits for on the spot (ASYNC_DONE, ERROR, WARNING, ELEMENT) stays on
// the bus for that wait; every reset of the pipeline flushes what no wait took.
GstBusSyncReply OnBusSync(GstBus*, GstMessage* msg, gpointer data) {
    const LinkRef& link = *static_cast<LinkRef*>(data);
    const auto type = GST_MESSAGE_TYPE(msg);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR ||
        type == GST_MESSAGE_DURATION_CHANGED) {
        const MessageRef ref(gst_message_ref(msg), &gst_message_unref);
        link->postToOwner(link->generation, [ref](PlaybackPipeline& p) { p.deliver(ref.get()); });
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

gboolean OnWatchDue(GstClock*, GstClockTime, GstClockID, gpointer data) {
    const auto& [link, generation] = *static_cast<std::pair<LinkRef, std::uint64_t>*>(data);
    link->postToOwner(generation, [](PlaybackPipeline& p) { p.watchJoin(); });
    return TRUE;
}

}  // namespace

void PipelineLink::postToOwner(std::uint64_t posted, std::function<void(PlaybackPipeline&)> work) {
    std::weak_ptr<PipelineLink> weak = shared_from_this();
    post([weak, posted, work = std::move(work)] {
        auto link = weak.lock();
        if (link && link->owner && link->generation == posted) work(*link->owner);
    });
}

PlaybackPipeline::PlaybackPipeline(PostToUiThread post, std::string audioSink) :
    audioSink_(std::move(audioSink)) {
    link_->post = std::move(post);
    link_->owner = this;
}

PlaybackPipeline::~PlaybackPipeline() {
    link_->owner = nullptr;
    shutdown();
}

PipelineMaker PlaybackPipeline::Maker() {
    return [](PostToUiThread post, std::string audioSink) -> std::unique_ptr<Pipeline> {
        return std::make_unique<PlaybackPipeline>(std::move(post), std::move(audioSink));
    };
}

void PlaybackPipeline::setReceiver(std::function<void(const PipelineEvent&)> receive) {
    receive_ = std::move(receive);
}

void PlaybackPipeline::build() {
    if (pipeline_) return;
    InitGstreamer();
    GstElementFactory* decoders = gst_element_factory_find("uridecodebin");
    GstElement* join = gst_element_factory_make("concat", nullptr);
    if (!decoders || !join) {
        if (decoders) gst_object_unref(decoders);
        if (join) gst_object_unref(gst_object_ref_sink(join));
        throw NoDecoderError();
    }
    gst_object_unref(decoders);
    pipeline_ = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    join_ = GST_ELEMENT(gst_object_ref(join));
    gst_bin_add(GST_BIN(pipeline_), join);
    g_signal_connect(pipeline_, "deep-element-added", G_CALLBACK(OnDeepElementAdded), nullptr);
    std::weak_ptr<PipelineLink> weak = link_;
    timeline_ = std::make_unique<StreamTimeline>(join_, [weak](const JoinedFile& file) {
        if (auto link = weak.lock())
            link->postToOwner(link->generation, [file](PlaybackPipeline& p) { p.entered(file); });
    });
    timeline_->attach();
    bus_ = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus_, &OnBusSync, new LinkRef(link_), &DeleteHeld<LinkRef>);
    try {
        buildOutput();
    } catch (...) {
        shutdown();
        throw;
    }
}

// The output, linked after the join; the first one chooses the format of every one after it.
void PlaybackPipeline::buildOutput() {
    output_ = OutputChain::Make(audioSink_);
    gst_bin_add(GST_BIN(pipeline_), output_.bin);
    gst_element_link(join_, output_.bin);
    balanceSwitch_ = BalanceSwitch::AttachTo(output_.panorama);
    if (!format_) {
        gst_element_set_state(output_.bin, GST_STATE_READY);
        format_ = output_.preferredFormat();
        gst_element_set_state(output_.bin, GST_STATE_NULL);
    }
    output_.fixFormat(format_);
    if (output_.speed) {
        std::weak_ptr<PipelineLink> weak = link_;
        speedPath_ = std::make_unique<SpeedPath>(
                output_.formatFilter, output_.speedIn, output_.speedOut, output_.level,
                [weak](const SpeedPath::Switch& change) {
                    if (auto link = weak.lock())
                        link->postToOwner(link->generation, [change](PlaybackPipeline& p) {
                            p.speedSwitched(change);
                        });
                });
    }
    if (output_.syncs) {
        GstPad* entry = gst_element_get_static_pad(output_.level, "sink");
        joinHold_ = std::make_unique<JoinHold>(output_.ahead, entry);
        gst_object_unref(entry);
    }
    applyLevels();
}

void PlaybackPipeline::releaseOutput() {
    if (!output_.bin) return;
    if (positionSink_) gst_object_unref(positionSink_);
    positionSink_ = nullptr;
    gst_element_set_state(output_.bin, GST_STATE_NULL);
    speedPath_.reset();
    joinHold_.reset();
    gst_bin_remove(GST_BIN(pipeline_), output_.bin);
    output_.release();
    balanceSwitch_.reset();
}

void PlaybackPipeline::shutdown() {
    if (!pipeline_) return;
    drop();
    gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
    gst_object_unref(bus_);
    bus_ = nullptr;
    releaseOutput();
    timeline_.reset();
    gst_object_unref(join_);
    join_ = nullptr;
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
}

void PlaybackPipeline::drop() {
    if (positionSink_) gst_object_unref(positionSink_);
    positionSink_ = nullptr;
    if (pipeline_) {
        // The files to follow first: their state is their own, and one still running while
        // the output goes down would ask a sound output that has gone for its caps.
        removeFrom(std::min<std::size_t>(1, entries_.size()));
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_bus_set_flushing(bus_, TRUE);
        gst_bus_set_flushing(bus_, FALSE);
        removeFrom(0);
        timeline_->reset();
        if (speedPath_) speedPath_->reset();
    }
    ++link_->generation;
    speedChanges_ = {SpeedChange{0, 0, tempo_}};
}

void PlaybackPipeline::addEntry(const std::string& path) {
    Entry entry;
    entry.id = nextId_++;
    entry.path = path;
    entry.joinPad = gst_element_request_pad_simple(join_, "sink_%u");
    SetEntryOfPad(entry.joinPad, entry.id);
    // A file to follow decodes on its own (MakeFileDecoder): it starts once the join it
    // waits in runs. The file loaded changes state with the pipeline, whose preroll waits for
    // it.
    const bool follower = !entries_.empty();
    try {
        entry.decoder = GST_ELEMENT(gst_object_ref(MakeFileDecoder(path, format_, follower)));
    } catch (...) {
        gst_element_release_request_pad(join_, entry.joinPad);
        gst_object_unref(entry.joinPad);
        throw;
    }
    gst_bin_add(GST_BIN(pipeline_), entry.decoder);
    gst_element_link_pads(entry.decoder, "src", join_, GST_OBJECT_NAME(entry.joinPad));
    if (joinHold_) joinHold_->watch(entry.joinPad);
    GstElement* decoder = entry.decoder;
    entries_.push_back(std::move(entry));
    if (!follower) return;
    GstState state = GST_STATE_NULL;
    gst_element_get_state(pipeline_, &state, nullptr, 0);
    if (state >= GST_STATE_PAUSED) gst_element_set_state(decoder, GST_STATE_PAUSED);
}

void PlaybackPipeline::startFollowers() {
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        if (GST_STATE(entries_[i].decoder) < GST_STATE_PAUSED)
            gst_element_set_state(entries_[i].decoder, GST_STATE_PAUSED);
    }
}

void PlaybackPipeline::removeFrom(std::size_t index) {
    while (entries_.size() > index) {
        removeEntry(entries_.back());
        entries_.pop_back();
    }
}

namespace {
struct Removal {
    GstElement* pipeline;
    GstElement* join;
    GstElement* decoder;
    GstPad* joinPad;
};

// Releasing concat's pad wakes the decoder's thread where it waits for its turn; then the
// decoder has no thread left running, and goes.
void Remove(Removal* r) {
    gst_element_release_request_pad(r->join, r->joinPad);
    gst_element_set_state(r->decoder, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(r->pipeline), r->decoder);
    for (gpointer o :
         {gpointer(r->pipeline), gpointer(r->join), gpointer(r->decoder), gpointer(r->joinPad)})
        gst_object_unref(o);
    delete r;
}
}  // namespace

void PlaybackPipeline::removeEntry(Entry& entry) {
    auto* r = new Removal{GST_ELEMENT(gst_object_ref(pipeline_)),
                          GST_ELEMENT(gst_object_ref(join_)), entry.decoder, entry.joinPad};
    entry.decoder = nullptr;
    entry.joinPad = nullptr;
    GstPad* active = nullptr;
    g_object_get(join_, "active-pad", &active, nullptr);
    const bool flowing = active == r->joinPad && GST_STATE(pipeline_) >= GST_STATE_PAUSED;
    if (active) gst_object_unref(active);
    if (!flowing) return Remove(r);
    // The pad whose samples flow now: its release waits for the buffer on its way into the
    // output, and with no file after it concat sends the end from the releasing thread, which
    // then waits until the output has played it. So a thread of GStreamer's does that.
    gst_element_call_async(
            pipeline_, [](GstElement*, gpointer data) { Remove(static_cast<Removal*>(data)); }, r,
            nullptr);
}

void PlaybackPipeline::setUri(const std::string& path) {
    removeFrom(0);
    addEntry(path);
    path_ = path;
}

// The files named after the one that sounds: those still named in the same order stay, the
// rest are taken out (a file's decoder, and its place in concat, even as it is about to
// sound), and the new ones are added after them.
void PlaybackPipeline::setNext(const std::vector<std::string>& files) {
    if (entries_.empty()) return;
    std::size_t kept = 1;
    while (kept < entries_.size() && kept - 1 < files.size() &&
           entries_[kept].path == files[kept - 1])
        ++kept;
    removeFrom(kept);
    for (std::size_t i = kept - 1; i < files.size(); ++i) {
        try {
            addEntry(files[i]);
        } catch (const AppError&) {
            break;  // the file's own open reports it
        }
    }
}

bool PlaybackPipeline::movedOn() const {
    if (entries_.empty() || !join_) return false;
    GstPad* active = nullptr;
    g_object_get(join_, "active-pad", &active, nullptr);
    const bool moved = active && active != entries_.front().joinPad;
    if (active) gst_object_unref(active);
    return moved;
}

void PlaybackPipeline::useFilterFor(double rate) {
    if (rate != 1.0 && !speedPath_) throw OutputChain::SpeedMissing();
    tempo_ = rate;
    speedChanges_ = {SpeedChange{0, 0, tempo_}};
    if (!speedPath_) return;
    if (rate != 1.0) g_object_set(output_.speed, "tempo", gfloat(rate), nullptr);
    speedPath_->setRate(rate);
    speedPath_->setNow(rate != 1.0);
}

// A new speed at once, nothing flushed: the speed element's tempo, and the path through it or
// past it from the next buffer on. What the output has been given so far was played at the
// speed before, and the heard timeline runs at the new one from there on; a switch of the
// path says itself where it came (speedSwitched).
void PlaybackPipeline::setTempo(double rate) {
    if (rate == tempo_) return;
    if (!speedPath_) {
        if (rate != 1.0) throw OutputChain::SpeedMissing();
        return;
    }
    if (rate != 1.0) g_object_set(output_.speed, "tempo", gfloat(rate), nullptr);
    speedPath_->setRate(rate);
    const bool switching = speedPath_->set(rate != 1.0);
    tempo_ = rate;
    const GstClockTime given = speedPath_->given();
    if (switching || !GST_CLOCK_TIME_IS_VALID(given)) return;
    const SpeedChange& last = speedChanges_.back();
    const auto outAt = std::max(given, last.outAt);
    speedChanges_.push_back(
            {outAt, last.inAt + GstClockTime(double(outAt - last.outAt) * last.rate), rate});
}

void PlaybackPipeline::speedSwitched(const SpeedPath::Switch& change) {
    if (!speedPath_ || change.epoch != speedPath_->epoch()) return;
    if (change.outAt < speedChanges_.back().outAt) return;
    speedChanges_.push_back({change.outAt, change.inAt, change.rate});
}

// Where the heard timeline stands: the output's position, through the speed's changes.
std::optional<GstClockTime> PlaybackPipeline::heard() const {
    if (!output_.bin) return std::nullopt;
    if (!positionSink_) {
        GstIterator* it = gst_bin_iterate_recurse(GST_BIN(output_.bin));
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
    if (!positionSink_ || !gst_element_query_position(positionSink_, GST_FORMAT_TIME, &ns) ||
        ns < 0)
        return std::nullopt;
    const auto out = GstClockTime(ns);
    auto change = speedChanges_.rbegin();
    while (change + 1 != speedChanges_.rend() && change->outAt > out) ++change;
    if (out <= change->outAt) return change->inAt;
    return change->inAt + GstClockTime(double(out - change->outAt) * change->rate);
}

void PlaybackPipeline::entered(const JoinedFile& file) {
    for (Entry& e : entries_) {
        if (e.id == file.entry && &e != &entries_.front()) e.joined = file;
    }
    watchJoin();
}

void PlaybackPipeline::watchJoin() {
    if (entries_.size() < 2 || !entries_[1].joined || !pipeline_) return;
    GstState state = GST_STATE_NULL;
    gst_element_get_state(pipeline_, &state, nullptr, 0);
    if (!output_.syncs) return announce();
    if (state != GST_STATE_PLAYING) return;  // setPlaying looks again
    const std::optional<GstClockTime> at = heard();
    if (!at) return watchAfter(kNotPlayingPoll);
    const GstClockTime due = entries_[1].joined->startsAt;
    if (*at + kDueMargin >= due) return announce();
    watchAfter(GstClockTime(double(due - *at) / speedChanges_.back().rate));
}

void PlaybackPipeline::watchAfter(GstClockTime delay) {
    GstClock* clock = gst_system_clock_obtain();
    GstClockID id = gst_clock_new_single_shot_id(clock, gst_clock_get_time(clock) + delay);
    auto* data = new std::pair<LinkRef, std::uint64_t>(link_, link_->generation);
    if (gst_clock_id_wait_async(id, &OnWatchDue, data,
                                &DeleteHeld<std::pair<LinkRef, std::uint64_t>>) != GST_CLOCK_OK)
        delete data;
    gst_clock_id_unref(id);
    gst_object_unref(clock);
}

// The first sample of the next file sounds: the file before has played out and goes, and the
// next is the one that sounds.
void PlaybackPipeline::announce() {
    removeEntry(entries_.front());
    entries_.pop_front();
    path_ = entries_.front().path;
    PipelineEvent event;
    event.kind = PipelineEvent::Kind::NextStarted;
    event.generation = link_->generation;
    event.path = path_;
    // A short file's follower may have joined already; looked at once the handlers are done.
    link_->postToOwner(link_->generation, [](PlaybackPipeline& p) { p.watchJoin(); });
    if (receive_) receive_(event);
}

// Whether a message comes from the decoder of a file that is still to follow, or from an
// element no longer in the pipeline (a decoder taken out, whose parts say so as they go).
bool PlaybackPipeline::fromFollower(GstMessage* msg) const {
    GstObject* top = GST_MESSAGE_SRC(msg);
    while (top && GST_OBJECT_PARENT(top)) top = GST_OBJECT_PARENT(top);
    if (top != GST_OBJECT(pipeline_)) return true;
    GstElement* decoder = DecoderOf(GST_MESSAGE_SRC(msg));
    return decoder && (entries_.empty() || decoder != entries_.front().decoder);
}

void PlaybackPipeline::deliver(GstMessage* msg) {
    if (!receive_) return;
    PipelineEvent event;
    event.generation = link_->generation;
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS: event.kind = PipelineEvent::Kind::EndOfStream; break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (fromFollower(msg)) return;
        event.kind = PipelineEvent::Kind::DurationChanged;
        event.seconds = reportedDuration().value_or(0.0);
        break;
    case GST_MESSAGE_ERROR: {
        // A load or Play that waited for this one has raised it already.
        if (gst_message_get_seqnum(msg) == raisedError_) return;
        if (fromFollower(msg)) {
            // A file to follow that fails is refused with those after it: the file that
            // sounds plays to its end, and the open of the failed one there reports it.
            GstElement* decoder = DecoderOf(GST_MESSAGE_SRC(msg));
            for (std::size_t i = 1; i < entries_.size(); ++i) {
                if (entries_[i].decoder == decoder) {
                    removeFrom(i);
                    break;
                }
            }
            return;
        }
        event.kind = PipelineEvent::Kind::Failure;
        event.error = ErrorFromMessage(msg, path_);
        break;
    }
    default: return;
    }
    receive_(event);
}

void PlaybackPipeline::setVolume(double amplitude, bool mute) {
    amplitude_ = amplitude;
    mute_ = mute;
    applyLevels();
}

void PlaybackPipeline::setPanorama(double panorama) {
    panorama_ = panorama;
    applyLevels();
}

void PlaybackPipeline::applyLevels() {
    if (!output_.bin) return;
    g_object_set(output_.level, "volume", amplitude_, "mute", gboolean(mute_), nullptr);
    // The value first: a buffer that meets the old mode with the new value sounds as if the
    // change had come one buffer later.
    g_object_set(output_.panorama, "panorama", gfloat(panorama_), nullptr);
    balanceSwitch_->setCentred(panorama_ == 0.0);
}

}  // namespace quavero::gst
