#include "engine/gst/GstMediaEngine.h"

#include "core/AppError.h"
#include "media/MpegFrames.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace quavero {
namespace {

// Loading a local file prerolls in well under 200 ms; a file that needs longer is broken,
// and the user hears why within two seconds. A MIDI file's first load also reads the
// soundfont (141 MB), which a slow machine may need a few seconds for.
constexpr GstClockTime kPrerollTimeout = 1800 * GST_MSECOND;
constexpr GstClockTime kMidiPrerollTimeout = 6 * GST_SECOND;
// How long a failed state change may take to put its ERROR message on the bus.
constexpr GstClockTime kErrorTimeout = 500 * GST_MSECOND;
constexpr GstClockTime kSettleTimeout = 2 * GST_SECOND;

// GstPlayFlags lives in playbin's private headers; these values are part of its ABI.
// Native audio: playsink adds no converters of its own, the output below has them.
constexpr guint kPlayFlagAudio = 1u << 1;
constexpr guint kPlayFlagNativeAudio = 1u << 5;

// fluiddec renders at a master gain of 0.2, far quieter than any recorded file.
constexpr double kMidiSynthGain = 1.0;

constexpr std::int32_t kMinVolume = -10000;
constexpr std::int32_t kMaxVolume = 0;
constexpr std::int32_t kMaxBalance = 10000;
constexpr double kMinRate = 1.0 / 16;
constexpr double kMaxRate = 16.0;

// scaletempo keeps the pitch when the segment rate changes; it sits in the path only while
// the rate is not 1, since at 1 it would change no sample and cost every buffer its passage.
// audiopanorama's simple method only attenuates one side, which is what a balance control
// does. Volume and balance sit in the output, past playbin's queue, so that a change is heard
// at once; the volume element passes buffers through untouched at unity gain. The output has
// its own volume element: playbin's soft volume makes a new one for every file and never
// frees it. One converter ahead of them serves the decoder's format, the sound output takes
// any rate and both of panorama's formats.
constexpr const char* kFilterDescription = "audioconvert ! scaletempo ! audioconvert";
constexpr const char* kOutputPrefix =
        "audioconvert ! volume name=level ! audiopanorama name=balance method=simple ! ";
constexpr const char* kSystemOutput = "autoaudiosink name=output";

const char* DomainWords(GQuark domain) {
    if (domain == GST_CORE_ERROR) return "core";
    if (domain == GST_LIBRARY_ERROR) return "library";
    if (domain == GST_RESOURCE_ERROR) return "resource";
    if (domain == GST_STREAM_ERROR) return "stream";
    return g_quark_to_string(domain);
}

// GStreamer's debug text starts with a source location; what follows the first line break is
// the element's own explanation, such as the sound server's answer.
std::string DebugDetail(const gchar* debug) {
    if (!debug) return {};
    const char* nl = std::strchr(debug, '\n');
    if (!nl) return {};
    std::string detail(nl + 1);
    for (char& c : detail) {
        if (c == '\n') c = ' ';
    }
    if (detail.size() > 200) return {};
    return detail;
}

AppError ErrorFromGError(const GError* err, const gchar* debug, const std::string& path) {
    std::string words = err->message ? err->message : "Unknown GStreamer error";
    const std::string detail = DebugDetail(debug);
    if (!detail.empty() && detail != words) words += " (" + detail + ")";
    if (!path.empty()) words += ": " + path;
    return AppError(std::string("GStreamer (") + DomainWords(err->domain) + ")", err->code, words);
}

AppError ErrorFromMessage(GstMessage* msg, const std::string& path) {
    GError* err = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(msg, &err, &debug);
    AppError result = ErrorFromGError(err, debug, path);
    g_error_free(err);
    g_free(debug);
    return result;
}

AppError InvalidValue(const std::string& words) {
    return AppError(kOwnSource, runtime_error_number::kInvalidPropertyValue,
                    "Invalid property value: " + words);
}

std::string FactoryName(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

// midiparse never returns from a file whose track length runs past the end of the 32-bit
// range (0xFFFFFFFF), and a stuck streaming thread cannot be stopped: a Standard MIDI File is
// checked chunk by chunk first. Returns the offset of the first chunk that claims more bytes
// than the file holds, or -1 when every chunk fits (or the file is no Standard MIDI File).
std::int64_t BrokenMidiChunk(const std::string& path, std::int64_t size) {
    std::ifstream in(path, std::ios::binary);
    char head[8];
    if (!in.read(head, 8) || std::memcmp(head, "MThd", 4) != 0) return -1;
    std::int64_t pos = 0;
    for (;;) {
        const auto* b = reinterpret_cast<const unsigned char*>(head);
        const std::int64_t length = std::int64_t(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
        if (length > size - pos - 8) return pos;
        pos += 8 + length;
        // A few stray bytes after the last chunk are harmless.
        if (size - pos < 8 || !in.seekg(pos) || !in.read(head, 8)) return -1;
    }
}

bool IsMidiFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[4];
    return in.read(head, 4) && std::memcmp(head, "MThd", 4) == 0;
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
    });
    if (!failure.empty()) throw AppError("GStreamer (core)", GST_CORE_ERROR_FAILED, failure);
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

AppError NoSoundfontError(const std::string& path) {
    return AppError("GStreamer (resource)", GST_RESOURCE_ERROR_NOT_FOUND,
                    "MIDI needs a General MIDI soundfont (.sf2 in /usr/share/sounds/sf2) and "
                    "none is installed (Debian package fluid-soundfont-gm): " +
                            path);
}

void OnElementSetup(GstElement*, GstElement* element, gpointer) {
    if (FactoryName(element) == "fluiddec")
        g_object_set(element, "synth-gain", kMidiSynthGain, nullptr);
}

}  // namespace

// What the bus handler needs on GStreamer's threads. It outlives the engine when a message is
// in flight, so the engine is reached only through a weak reference, on the UI thread.
struct BusContext {
    PostToUiThread post;
    std::weak_ptr<GstMediaEngine::Impl> owner;
    // Counts pipeline resets; a message posted for an earlier media is dropped.
    std::atomic<std::uint64_t> generation{0};
};

using MessageRef = std::shared_ptr<GstMessage>;

struct GstMediaEngine::Impl : std::enable_shared_from_this<Impl> {
    GstMediaEngine* q = nullptr;
    PostToUiThread post;
    std::string audioSinkDescription;
    std::shared_ptr<BusContext> busContext = std::make_shared<BusContext>();

    GstElement* playbin = nullptr;
    GstElement* panorama = nullptr;
    GstElement* level = nullptr;
    GstElement* systemSink = nullptr;  // autoaudiosink, checked for its silent fallback
    GstBus* bus = nullptr;

    std::string fileName;
    MediaTags tags;
    double duration = 0.0;
    enum class DurationSource { Reported, Counted, Estimated };
    DurationSource durationSource = DurationSource::Reported;
    mutable double lastPosition = 0.0;
    std::int32_t state = kClosed;
    bool atEnd = false;  // EOS seen while playing; the pipeline is still PLAYING
    // Stopped with the pipeline down: the file stays chosen, its length known, and the next
    // Play prerolls it again from lastPosition. A stream that the sound server held corked
    // after a flush starts as late as it waited (seen with PulseAudio), so a stopped track
    // holds no stream; and after a failure while playing the output must be found afresh.
    bool idle = false;
    bool rebuild = false;
    bool filterInPath = false;  // scaletempo is playbin's audio filter
    // The ERROR that a load or Play waited for and raised itself; its posted copy is not
    // reported a second time.
    guint32 raisedError = GST_SEQNUM_INVALID;

    bool autoStart = false;  // matches the options file a first start creates
    double rate = 1.0;
    double segmentRate = 1.0;    // the rate of the pipeline's current segment
    std::int32_t volume = -275;  // the volume bar starts there
    std::int32_t balance = 0;
    bool mute = false;

    ~Impl() { shutdown(); }

    bool loaded() const { return state != kClosed; }
    bool live() const { return loaded() && !idle; }

    void ensurePipeline();
    void shutdown();
    void resetPipeline();
    void load(const std::string& path);
    void setUri(const std::string& path);
    void preroll(const std::string& path);
    void checkSoundOutput(const std::vector<std::string>& warnings, const std::string& path);
    void readDuration(const std::string& path);
    void readTags();
    void seekTo(double seconds);
    void waitSettled() const;
    AppError takeBusError(const std::string& fallback);

    void useFilterFor(double factor);
    void rebuildPathFor(double factor);
    void applyVolume() const;
    void applyBalance() const;
    void report(std::int32_t newState);
    void reportPositionMoved();

    void deliver(GstMessage* msg, std::uint64_t generation);
    void handleMessage(GstMessage* msg);
    void handleEndOfStream();
    void breakDown();
    void dropPipeline();
    void goIdle();
    void revive();

    static GstBusSyncReply onBusSync(GstBus*, GstMessage* msg, gpointer data);
};

// The end, a failure and a new length reach the user-interface thread as posted messages of
// their own. The bus runs this handler before it queues a message, so a wake-up that went on
// to read the bus could find it still empty and leave the message there unseen for good.
// What a load or Play waits for on the spot (ASYNC_DONE, ERROR, WARNING, ELEMENT) stays on
// the bus for that wait; every reset of the pipeline flushes what no wait took.
GstBusSyncReply GstMediaEngine::Impl::onBusSync(GstBus*, GstMessage* msg, gpointer data) {
    auto& ctx = *static_cast<std::shared_ptr<BusContext>*>(data);
    const auto type = GST_MESSAGE_TYPE(msg);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR ||
        type == GST_MESSAGE_DURATION_CHANGED) {
        const MessageRef ref(gst_message_ref(msg), &gst_message_unref);
        const std::uint64_t generation = ctx->generation.load();
        std::weak_ptr<Impl> owner = ctx->owner;
        ctx->post([owner, ref, generation] {
            if (auto self = owner.lock()) self->deliver(ref.get(), generation);
        });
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

void GstMediaEngine::Impl::ensurePipeline() {
    if (playbin) return;
    InitGstreamer();

    GstElement* pb = gst_element_factory_make("playbin", nullptr);
    if (!pb) {
        throw AppError("GStreamer (core)", GST_CORE_ERROR_MISSING_PLUGIN,
                       "GStreamer's playbin element is missing (gstreamer1.0-plugins-base)");
    }
    GError* err = nullptr;
    const bool system = audioSinkDescription.empty();
    const std::string output =
            kOutputPrefix + (system ? std::string(kSystemOutput) : audioSinkDescription);
    GstElement* sink = gst_parse_bin_from_description(output.c_str(), TRUE, &err);
    if (!sink) {
        gst_object_unref(gst_object_ref_sink(pb));
        AppError e = ErrorFromGError(err, nullptr, {});
        g_clear_error(&err);
        throw e;
    }

    playbin = GST_ELEMENT(gst_object_ref_sink(pb));
    panorama = gst_bin_get_by_name(GST_BIN(sink), "balance");
    level = gst_bin_get_by_name(GST_BIN(sink), "level");
    if (system) systemSink = gst_bin_get_by_name(GST_BIN(sink), "output");
    g_object_set(playbin, "flags", kPlayFlagAudio | kPlayFlagNativeAudio, "audio-sink", sink,
                 nullptr);
    filterInPath = false;
    g_signal_connect(playbin, "element-setup", G_CALLBACK(OnElementSetup), nullptr);

    bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(
            bus, &Impl::onBusSync, new std::shared_ptr<BusContext>(busContext),
            [](gpointer p) { delete static_cast<std::shared_ptr<BusContext>*>(p); });

    applyVolume();
    applyBalance();
}

void GstMediaEngine::Impl::shutdown() {
    if (!playbin) return;
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    if (systemSink) gst_object_unref(systemSink);
    if (panorama) gst_object_unref(panorama);
    if (level) gst_object_unref(level);
    level = nullptr;
    gst_object_unref(playbin);
    bus = nullptr;
    systemSink = nullptr;
    panorama = nullptr;
    playbin = nullptr;
}

// Back to NULL: no streaming thread is left afterwards, so clearing the bus and moving the
// generation on leaves no message of the old media behind, on the bus or posted.
void GstMediaEngine::Impl::dropPipeline() {
    if (playbin) {
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_bus_set_flushing(bus, TRUE);
        gst_bus_set_flushing(bus, FALSE);
    }
    ++busContext->generation;
}

void GstMediaEngine::Impl::resetPipeline() {
    dropPipeline();
    fileName.clear();
    tags = {};
    duration = 0.0;
    durationSource = DurationSource::Reported;
    lastPosition = 0.0;
    atEnd = false;
    idle = false;
    rebuild = false;
    report(kClosed);
}

void GstMediaEngine::Impl::setUri(const std::string& path) {
    GError* err = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &err);
    if (!uri) {
        AppError e = ErrorFromGError(err, nullptr, path);
        g_clear_error(&err);
        throw e;
    }
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);
}

void GstMediaEngine::Impl::load(const std::string& path) {
    resetPipeline();
    if (path.empty()) return;

    // The file system's own words are clearer than a source element's for these.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw FileSystemError(errno, path);
    if (S_ISDIR(st.st_mode)) throw FileSystemError(EISDIR, path);
    // A pipe's open blocks until a writer comes, and a device never ends: the load would
    // hang the program in the preroll or fill the memory.
    if (!S_ISREG(st.st_mode)) {
        throw AppError("GStreamer (resource)", GST_RESOURCE_ERROR_OPEN_READ,
                       "Could not open resource for reading: not a regular file (a pipe, "
                       "device or socket): " +
                               path);
    }
    if (const std::int64_t chunk = BrokenMidiChunk(path, st.st_size); chunk >= 0) {
        throw AppError("GStreamer (stream)", GST_STREAM_ERROR_DEMUX,
                       "The MIDI file is damaged: its chunk at byte " + std::to_string(chunk) +
                               " is longer than the rest of the file: " + path);
    }

    ensurePipeline();
    setUri(path);

    try {
        useFilterFor(rate);
        preroll(path);
        readDuration(path);
        readTags();
        fileName = path;
        if (rate != 1.0) seekTo(0.0);
        if (autoStart) {
            if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
                throw takeBusError("The file could not be played: " + path);
            report(kPlaying);
        } else {
            goIdle();
            report(kStopped);
        }
    } catch (...) {
        resetPipeline();
        throw;
    }
}

// The prerolled stream's tags, merged by playbin from every element that found some.
void GstMediaEngine::Impl::readTags() {
    GstTagList* list = nullptr;
    g_signal_emit_by_name(playbin, "get-audio-tags", 0, &list);
    if (!list) return;
    auto text = [list](const char* tag) {
        gchar* value = nullptr;
        std::string out;
        if (gst_tag_list_get_string(list, tag, &value)) {
            out = value;
            g_free(value);
        }
        return out;
    };
    tags = {text(GST_TAG_TITLE), text(GST_TAG_ARTIST), text(GST_TAG_ALBUM)};
    gst_tag_list_unref(list);
}

void GstMediaEngine::Impl::preroll(const std::string& path) {
    segmentRate = 1.0;  // a stream starts at its own speed
    const GstStateChangeReturn ret = gst_element_set_state(playbin, GST_STATE_PAUSED);
    bool done = ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL;
    GstMessage* error = nullptr;
    std::vector<std::string> missing;
    std::vector<std::string> warnings;

    const GstClockTime limit = IsMidiFile(path) ? kMidiPrerollTimeout : kPrerollTimeout;
    const GstClockTime budget = ret == GST_STATE_CHANGE_FAILURE ? kErrorTimeout : limit;
    const gint64 deadline = g_get_monotonic_time() + gint64(budget / GST_USECOND);
    const auto types = GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                      GST_MESSAGE_WARNING | GST_MESSAGE_ELEMENT);
    while (!done && !error) {
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0) break;
        GstMessage* msg = gst_bus_timed_pop_filtered(bus, GstClockTime(left) * GST_USECOND, types);
        if (!msg) break;
        switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_ASYNC_DONE: done = GST_MESSAGE_SRC(msg) == GST_OBJECT(playbin); break;
        case GST_MESSAGE_ERROR:
            error = gst_message_ref(msg);
            raisedError = gst_message_get_seqnum(msg);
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
        std::string words = "A GStreamer plug-in this file needs is not installed: ";
        for (size_t i = 0; i < missing.size(); ++i) words += (i ? ", " : "") + missing[i];
        throw AppError("GStreamer (core)", GST_CORE_ERROR_MISSING_PLUGIN, words + ": " + path);
    }
    if (error) {
        AppError e = ErrorFromMessage(error, path);
        gst_message_unref(error);
        if (e.description().find("soundfont") != std::string::npos) throw NoSoundfontError(path);
        throw e;
    }
    if (!done) {
        if (ret == GST_STATE_CHANGE_FAILURE) {
            throw AppError("GStreamer (core)", GST_CORE_ERROR_STATE_CHANGE,
                           "The file could not be opened: " + path);
        }
        throw AppError("GStreamer (core)", GST_CORE_ERROR_STATE_CHANGE,
                       "The file did not open within " + std::to_string(limit / GST_MSECOND) +
                               " ms: " + path);
    }
    checkSoundOutput(warnings, path);
}

// autoaudiosink quietly falls back to a fakesink when no sound server or device answers; the
// user would see a playing track and hear nothing.
void GstMediaEngine::Impl::checkSoundOutput(const std::vector<std::string>& warnings,
                                            const std::string& path) {
    if (!systemSink) return;
    bool fallback = false;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(systemSink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        if (FactoryName(GST_ELEMENT(g_value_get_object(&item))) == "fakesink") fallback = true;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (!fallback) return;
    std::string words = "No sound output is available: no sound server or audio device answered";
    if (!warnings.empty()) words += " (" + warnings.front() + ")";
    throw AppError("GStreamer (resource)", GST_RESOURCE_ERROR_OPEN_WRITE, words + ": " + path);
}

void GstMediaEngine::Impl::readDuration(const std::string& path) {
    gint64 ns = 0;
    if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &ns) && ns > 0) {
        duration = double(ns) / GST_SECOND;
        durationSource = DurationSource::Reported;
        return;
    }
    // A VBR MP3 without a Xing header announces no length until a good part of it has been
    // parsed. Counting its frames is exact; failing that, its size over its bitrate is close
    // enough until DURATION_CHANGED refines it.
    const std::optional<MpegAudioLength> counted = CountMpegAudioFrames(path);
    duration = counted ? counted->seconds() : 0.0;
    if (duration > 0.0) {
        durationSource = DurationSource::Counted;
        return;
    }
    guint bitrate = 0;
    GstTagList* tags = nullptr;
    g_signal_emit_by_name(playbin, "get-audio-tags", 0, &tags);
    if (tags) {
        if (!gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate))
            gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &bitrate);
        gst_tag_list_unref(tags);
    }
    gint64 bytes = 0;
    if (!gst_element_query_duration(playbin, GST_FORMAT_BYTES, &bytes) || bytes <= 0) {
        struct stat st {};
        bytes = ::stat(path.c_str(), &st) == 0 ? gint64(st.st_size) : 0;
    }
    duration = bitrate > 0 ? double(bytes) * 8.0 / bitrate : 0.0;
    durationSource = DurationSource::Estimated;
}

void GstMediaEngine::Impl::waitSettled() const {
    gst_element_get_state(playbin, nullptr, nullptr, kSettleTimeout);
}

// The first buffers after a seek that changes the rate can leave scaletempo unstretched (it
// passes 1x through untouched): at 2x a track then began with a few tens of milliseconds at
// twice the pitch, or lost them. A second seek at the rate now set flushes those.
void GstMediaEngine::Impl::seekTo(double seconds) {
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const auto ns = gint64(std::llround(seconds * GST_SECOND));
    for (int pass = rate != segmentRate ? 2 : 1; pass > 0; --pass) {
        gst_element_seek(playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, ns,
                         GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        waitSettled();
    }
    segmentRate = rate;
    lastPosition = seconds;
    atEnd = false;
}

AppError GstMediaEngine::Impl::takeBusError(const std::string& fallback) {
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, kErrorTimeout, GST_MESSAGE_ERROR);
    if (!msg) return AppError("GStreamer (core)", GST_CORE_ERROR_STATE_CHANGE, fallback);
    raisedError = gst_message_get_seqnum(msg);
    AppError e = ErrorFromMessage(msg, fileName);
    gst_message_unref(msg);
    return e;
}

// Only while the pipeline is down: playbin takes a new filter at its next preroll.
void GstMediaEngine::Impl::useFilterFor(double factor) {
    const bool wanted = factor != 1.0;
    if (wanted == filterInPath) return;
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
    g_object_set(playbin, "audio-filter", filter, nullptr);
    filterInPath = wanted;
}

// A rate that takes scaletempo into the path or out of it: the pipeline goes down and
// comes back at the same position and state with the new path, as a Play after Stop does.
void GstMediaEngine::Impl::rebuildPathFor(double factor) {
    const double at = q->currentPosition();
    const bool playing = state == kPlaying && !atEnd;
    goIdle();
    lastPosition = at;
    rate = factor;
    try {
        revive();
        if (playing &&
            gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw takeBusError("The file could not be played: " + fileName);
    } catch (...) {
        report(kStopped);  // down and still chosen: the next Play tries again
        throw;
    }
}

void GstMediaEngine::Impl::applyVolume() const {
    if (!level) return;
    g_object_set(level, "volume", std::pow(10.0, volume / 2000.0), "mute", gboolean(mute), nullptr);
}

void GstMediaEngine::Impl::applyBalance() const {
    if (!panorama) return;
    // Attenuating one side by |b| hundredths of a dB keeps a factor a; the simple method
    // scales the left side by (1 - p) for p > 0 and the right by (1 + p) for p < 0.
    const double keep = std::pow(10.0, -std::abs(balance) / 2000.0);
    const double p = (balance > 0 ? 1.0 : -1.0) * (1.0 - keep);
    g_object_set(panorama, "panorama", gfloat(balance == 0 ? 0.0 : p), nullptr);
}

void GstMediaEngine::Impl::report(std::int32_t newState) {
    if (newState == state) return;
    const std::int32_t oldState = state;
    state = newState;
    std::weak_ptr<Impl> self = weak_from_this();
    post([self, oldState, newState] {
        auto d = self.lock();
        if (!d || !d->q) return;
        d->q->onPlayStateChange.notify(oldState, newState);
    });
}

void GstMediaEngine::Impl::reportPositionMoved() {
    std::weak_ptr<Impl> self = weak_from_this();
    post([self] {
        auto d = self.lock();
        if (!d || !d->q) return;
        d->q->onPositionChange.notify();
    });
}

void GstMediaEngine::Impl::deliver(GstMessage* msg, std::uint64_t generation) {
    if (!q || generation != busContext->generation) return;
    if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR && gst_message_get_seqnum(msg) == raisedError) {
        return;
    }
    handleMessage(msg);
}

void GstMediaEngine::Impl::handleMessage(GstMessage* msg) {
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS: handleEndOfStream(); break;
    case GST_MESSAGE_DURATION_CHANGED: {
        // GStreamer's later figure for an MP3 is itself an estimate; a frame count is better.
        gint64 ns = 0;
        if (loaded() && durationSource != DurationSource::Counted &&
            gst_element_query_duration(playbin, GST_FORMAT_TIME, &ns) && ns > 0) {
            duration = double(ns) / GST_SECOND;
        }
        break;
    }
    case GST_MESSAGE_ERROR: {
        // A failure during playback (a vanished sound server, a damaged frame further in)
        // stops the track and is reported; the handler may wait in a modal box.
        const AppError e = ErrorFromMessage(msg, fileName);
        breakDown();
        if (q) q->onError.notify(e);
        break;
    }
    default: break;
    }
}

void GstMediaEngine::Impl::goIdle() {
    dropPipeline();
    idle = true;
    atEnd = false;
    lastPosition = 0.0;
}

void GstMediaEngine::Impl::breakDown() {
    goIdle();
    rebuild = true;
    report(kStopped);
}

void GstMediaEngine::Impl::revive() {
    // After a failure, a fresh pipeline: the sound output chose its device (or its silent
    // stand-in) when the old one started, and the server may have come back since.
    if (rebuild) {
        shutdown();
        ensurePipeline();
        setUri(fileName);
    }
    try {
        useFilterFor(rate);
        preroll(fileName);
    } catch (...) {
        dropPipeline();  // still stopped, still chosen
        throw;
    }
    idle = false;
    rebuild = false;
    const double from = lastPosition;
    if (from > 0.0 || rate != 1.0) seekTo(from);
}

void GstMediaEngine::Impl::handleEndOfStream() {
    // An EOS that a pause, stop or seek has overtaken is no longer true.
    if (state != kPlaying || atEnd) return;
    atEnd = true;
    if (durationSource == DurationSource::Estimated) {
        gint64 ns = 0;
        if (gst_element_query_position(playbin, GST_FORMAT_TIME, &ns) && ns > 0)
            duration = double(ns) / GST_SECOND;
        durationSource = DurationSource::Counted;
    }
    const std::uint64_t generation = busContext->generation;
    if (q) q->onEndOfStream.notify(0);
    // The handler may have loaded the next track, restarted or stopped this one.
    if (!q || generation != busContext->generation || !atEnd || state != kPlaying) return;
    goIdle();
    report(kStopped);
}

GstMediaEngine::GstMediaEngine(PostToUiThread post) : GstMediaEngine(std::move(post), {}) {}

GstMediaEngine::GstMediaEngine(PostToUiThread post, std::string audioSink) :
    d(std::make_shared<Impl>()) {
    d->q = this;
    d->post = post;
    d->audioSinkDescription = std::move(audioSink);
    d->busContext->post = std::move(post);
    d->busContext->owner = d;
}

GstMediaEngine::~GstMediaEngine() {
    d->q = nullptr;
    d->shutdown();
}

void GstMediaEngine::setFileName(const std::string& path) { d->load(path); }

std::string GstMediaEngine::fileName() const { return d->fileName; }

MediaTags GstMediaEngine::tags() const { return d->tags; }

double GstMediaEngine::duration() const { return d->duration; }

double GstMediaEngine::currentPosition() const {
    // Only a playing pipeline moves: a paused one keeps the position it settled at, and the
    // query would travel down to the sound sink for the same answer.
    if (!d->live() || d->state != kPlaying) return d->loaded() ? d->lastPosition : 0.0;
    gint64 ns = 0;
    if (gst_element_query_position(d->playbin, GST_FORMAT_TIME, &ns) && ns >= 0)
        d->lastPosition = double(ns) / GST_SECOND;
    return d->lastPosition;
}

void GstMediaEngine::setCurrentPosition(double seconds) {
    if (!d->loaded() || std::isnan(seconds)) return;
    seconds = std::max(seconds, 0.0);
    if (d->duration > 0.0) seconds = std::min(seconds, d->duration);
    if (d->idle) d->lastPosition = seconds;  // the next Play starts there
    else d->seekTo(seconds);
    d->reportPositionMoved();
}

std::int32_t GstMediaEngine::playState() const { return d->state; }

bool GstMediaEngine::autoStart() const { return d->autoStart; }

void GstMediaEngine::setAutoStart(bool on) { d->autoStart = on; }

double GstMediaEngine::rate() const { return d->rate; }

void GstMediaEngine::setRate(double factor) {
    if (!(factor >= kMinRate && factor <= kMaxRate)) {
        throw InvalidValue("Rate must be between " + std::to_string(kMinRate) + " and " +
                           std::to_string(kMaxRate) + ", not " + std::to_string(factor));
    }
    if (factor == d->rate) return;
    if (d->live() && (factor != 1.0) != d->filterInPath) {
        d->rebuildPathFor(factor);
    } else {
        d->rate = factor;  // an idle pipeline takes the path it needs at its next preroll
        if (d->live()) d->seekTo(currentPosition());
    }
    d->reportPositionMoved();
}

std::int32_t GstMediaEngine::volume() const { return d->volume; }

void GstMediaEngine::setVolume(std::int32_t hundredthsOfDb) {
    if (hundredthsOfDb < kMinVolume || hundredthsOfDb > kMaxVolume) {
        throw InvalidValue("Volume must be between " + std::to_string(kMinVolume) + " and " +
                           std::to_string(kMaxVolume) + ", not " + std::to_string(hundredthsOfDb));
    }
    d->volume = hundredthsOfDb;
    d->applyVolume();
}

std::int32_t GstMediaEngine::balance() const { return d->balance; }

void GstMediaEngine::setBalance(std::int32_t hundredthsOfDb) {
    if (hundredthsOfDb < -kMaxBalance || hundredthsOfDb > kMaxBalance) {
        throw InvalidValue("Balance must be between " + std::to_string(-kMaxBalance) + " and " +
                           std::to_string(kMaxBalance) + ", not " + std::to_string(hundredthsOfDb));
    }
    d->balance = hundredthsOfDb;
    d->applyBalance();
}

bool GstMediaEngine::mute() const { return d->mute; }

void GstMediaEngine::setMute(bool on) {
    d->mute = on;
    d->applyVolume();
}

void GstMediaEngine::play() {
    if (!d->loaded() || (d->state == kPlaying && !d->atEnd)) return;
    if (d->idle) d->revive();
    if (d->atEnd) d->seekTo(0.0);
    if (gst_element_set_state(d->playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw d->takeBusError("The file could not be played: " + d->fileName);
    d->report(kPlaying);
}

void GstMediaEngine::pause() {
    if (!d->live()) return;
    gst_element_set_state(d->playbin, GST_STATE_PAUSED);
    d->waitSettled();
    gint64 ns = 0;
    if (gst_element_query_position(d->playbin, GST_FORMAT_TIME, &ns) && ns >= 0)
        d->lastPosition = double(ns) / GST_SECOND;
    d->report(kPaused);
}

void GstMediaEngine::stop() {
    if (!d->loaded()) return;
    const bool moved = d->lastPosition != 0.0 || !d->idle;
    if (!d->idle) d->goIdle();
    d->lastPosition = 0.0;
    d->report(kStopped);
    if (moved) d->reportPositionMoved();
}

}  // namespace quavero
