// The engine's state machine and the properties of MediaEngine, on a Pipeline. No GStreamer
// code runs here: the pipeline is made, by the maker given, when the first file is loaded.

#include "engine/PipelineEngine.h"

#include "core/AppError.h"
#include "engine/EngineErrors.h"
#include "engine/Pipeline.h"
#include "media/Decibels.h"
#include "media/MediaProbe.h"
#include "media/MpegFrames.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <utility>

namespace quavero {
namespace {

constexpr std::int32_t kMinVolume = -10000;
constexpr std::int32_t kMaxVolume = 0;
constexpr std::int32_t kMaxBalance = 10000;
constexpr double kMinRate = 1.0 / 16;
constexpr double kMaxRate = 16.0;

}  // namespace

struct PipelineEngine::Impl : std::enable_shared_from_this<Impl> {
    Impl(PostToUiThread postToUi, std::string sink, PipelineMaker maker) :
        post(std::move(postToUi)), audioSink(std::move(sink)), make(std::move(maker)) {}

    PipelineEngine* q = nullptr;
    PostToUiThread post;
    std::string audioSink;
    PipelineMaker make;
    // Made with the first load; while there is none, no file was ever loaded, so nothing of
    // it is in flight and nothing plays.
    std::unique_ptr<Pipeline> pipeline;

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
    // What the program named to play next, and what of it the pipeline holds: the files up to
    // the first that fails the checks of a load.
    std::vector<std::string> next;
    std::vector<std::string> queued;
    // The file whose join is being reported: from its NextStarted until the end's handlers
    // have loaded it (or done otherwise), a stop leaves the pipeline playing and a load of
    // this file adopts the stream that plays.
    std::string joining;
    // The handler took the join: it opened the joined file, or played the same file again.
    bool joinTaken = false;
    // An end's handler runs: what it changes (Repeat, the list) decides what follows, so only
    // its open of a file names anything until it returns.
    bool inEndHandler = false;

    bool autoStart = false;  // matches the options file a first start creates
    double rate = 1.0;
    std::int32_t volume = -275;  // the volume bar starts there
    std::int32_t balance = 0;
    bool mute = false;

    bool loaded() const { return state != kClosed; }
    bool live() const { return loaded() && !idle; }

    void connectBus();
    void ensurePipeline();
    void shutdown();
    void resetPipeline();
    void load(const std::string& path);
    void readDuration(const std::string& path);
    void seekTo(double seconds);
    AppError takeBusError(const std::string& fallback);

    void applyVolume();
    void applyBalance();
    void report(std::int32_t newState);
    void reportPositionMoved();

    void deliver(const PipelineEvent& event);
    void queueNext(bool loading = false);
    void handleJoin(const std::string& path);
    void adopt(const std::string& path);
    void handleEndOfStream();
    // Runs the end's handlers, marked as such for queueNext.
    void notifyEnd();
    void breakDown();
    void dropPipeline();
    void goIdle();
    void revive();
};

// The pipeline's events outlive the engine when in flight: they reach it only through a weak
// reference, on the UI thread.
void PipelineEngine::Impl::connectBus() {
    std::weak_ptr<Impl> owner = weak_from_this();
    pipeline->setReceiver([owner](const PipelineEvent& event) {
        if (auto self = owner.lock()) self->deliver(event);
    });
}

void PipelineEngine::Impl::ensurePipeline() {
    if (!pipeline) {
        pipeline = make(post, audioSink);
        connectBus();
    }
    if (pipeline->built()) return;
    pipeline->build();
    applyVolume();
    applyBalance();
}

void PipelineEngine::Impl::shutdown() {
    if (pipeline) pipeline->shutdown();
    queued.clear();
}

void PipelineEngine::Impl::dropPipeline() {
    if (pipeline) pipeline->drop();
    queued.clear();  // a reset pipeline holds no next file
}

void PipelineEngine::Impl::resetPipeline() {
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

// What a load checks before any pipeline sees the file; throws the load's own words.
static void CheckLoadable(const std::string& path) {
    // The file system's own words are clearer than a source element's for these.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw FileSystemError(errno, path);
    if (S_ISDIR(st.st_mode)) throw FileSystemError(EISDIR, path);
    // A pipe's open blocks until a writer comes, and a device never ends: the load would
    // hang the program in the preroll or fill the memory.
    if (!S_ISREG(st.st_mode)) throw NotARegularFileError(path);
    if (const auto chunk = FindOverlongMidiChunk(path, std::uint64_t(st.st_size)))
        throw DamagedMidiError(*chunk, path);
}

void PipelineEngine::Impl::load(const std::string& path) {
    if (!joining.empty() && path == joining) return adopt(path);
    joining.clear();
    resetPipeline();
    if (path.empty()) return;
    CheckLoadable(path);

    ensurePipeline();
    try {
        pipeline->useFilterFor(rate);
        pipeline->setUri(path);
        // Named before the preroll: a short file may be read to its end while it prerolls.
        queueNext(true);
        pipeline->preroll(path);
        readDuration(path);
        tags = pipeline->tags();
        fileName = path;
        if (autoStart) {
            if (!pipeline->setPlaying())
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

void PipelineEngine::Impl::readDuration(const std::string& path) {
    if (const auto reported = pipeline->reportedDuration()) {
        duration = *reported;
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
    const unsigned bitrate = pipeline->bitrate();
    std::int64_t bytes = pipeline->byteLength();
    if (bytes <= 0) {
        struct stat st {};
        bytes = ::stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
    }
    duration = bitrate > 0 ? double(bytes) * 8.0 / bitrate : 0.0;
    durationSource = DurationSource::Estimated;
}

void PipelineEngine::Impl::seekTo(double seconds) {
    if (!joining.empty() || !pipeline->seek(rate, seconds)) {
        // The output has gone on to a file that was to follow (while a join is reported, that
        // file sounds already): the track is loaded again.
        const bool playing = state == kPlaying;
        goIdle();
        lastPosition = seconds;
        revive();  // seeks there itself
        if (playing && !pipeline->setPlaying())
            throw takeBusError("The file could not be played: " + fileName);
        return;
    }
    lastPosition = seconds;
    atEnd = false;
}

AppError PipelineEngine::Impl::takeBusError(const std::string& fallback) {
    return pipeline->takeBusError(fallback, fileName);
}

// A rate that takes the speed element into the path or out of it: the pipeline goes down and
// comes back at the same position and state with the new path, as a Play after Stop does.
void PipelineEngine::Impl::applyVolume() {
    if (pipeline) pipeline->setVolume(AmplitudeOfHundredthsOfDb(volume), mute);
}

void PipelineEngine::Impl::applyBalance() {
    if (pipeline) pipeline->setPanorama(PanoramaOfBalance(balance));
}

void PipelineEngine::Impl::report(std::int32_t newState) {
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

void PipelineEngine::Impl::reportPositionMoved() {
    std::weak_ptr<Impl> self = weak_from_this();
    post([self] {
        auto d = self.lock();
        if (!d || !d->q) return;
        d->q->onPositionChange.notify();
    });
}

void PipelineEngine::Impl::deliver(const PipelineEvent& event) {
    // An event of an earlier media (a load, stop or failure has reset the pipeline since) is
    // no longer true.
    if (!q || event.generation != pipeline->generation()) return;
    switch (event.kind) {
    case PipelineEvent::Kind::EndOfStream: handleEndOfStream(); break;
    case PipelineEvent::Kind::DurationChanged:
        // GStreamer's later figure for an MP3 is itself an estimate; a frame count is better.
        if (loaded() && durationSource != DurationSource::Counted && event.seconds > 0.0)
            duration = event.seconds;
        break;
    case PipelineEvent::Kind::Failure: {
        // A failure during playback (a vanished sound server, a damaged frame further in)
        // stops the track and is reported; the handler may wait in a modal box.
        const AppError e = event.error;
        breakDown();
        if (q) q->onError.notify(e);
        break;
    }
    case PipelineEvent::Kind::NextStarted: handleJoin(event.path); break;
    }
}

// The pipeline holds the files named next while a load would take them; otherwise the end
// comes as at any end, and its handler's load reports what fails.
void PipelineEngine::Impl::queueNext(bool loading) {
    // While a join is reported, the pipeline keeps what it holds for the joined file; its
    // handler's naming is sent once it is done.
    if (!joining.empty() || (inEndHandler && !loading)) return;
    std::vector<std::string> wanted;
    if ((loaded() || loading) && pipeline && pipeline->built()) {
        for (const std::string& file : next) {
            try {
                CheckLoadable(file);
            } catch (const AppError&) {
                break;
            }
            wanted.push_back(file);
        }
    }
    if (wanted == queued || !pipeline) return;
    pipeline->setNext(wanted);
    queued = wanted;
}

// The queued file sounds: the end is reported now, as at the end of the media, and the
// handler's open of the same file takes over the stream that plays.
void PipelineEngine::Impl::handleJoin(const std::string& path) {
    // The pipeline has dropped the first it held; the rest follow the joined file.
    for (std::vector<std::string>* files : {&queued, &next}) {
        if (!files->empty() && files->front() == path) files->erase(files->begin());
        else files->clear();
    }
    if (!live() || path.empty()) return;
    const std::uint64_t generation = pipeline->generation();
    joining = path;
    joinTaken = false;
    // At its end as far as the handler goes: a Play of another track than the one that joined
    // (Repeat ticked after the join was let through) loads that track afresh.
    atEnd = true;
    notifyEnd();
    joining.clear();
    if (!q) return;
    if (generation != pipeline->generation()) {
        // Another file was loaded, or this one again: it is named what follows it now.
        queueNext();
        return;
    }
    atEnd = false;
    if (joinTaken && fileName == path && state == kPlaying) {
        // Adopted, or the same file again: plays on; what follows is named afresh.
        queueNext();
        return;
    }
    // The handler chose no file, or left it stopped: the join is not heard further.
    goIdle();
    report(kStopped);
}

void PipelineEngine::Impl::notifyEnd() {
    const bool outer = std::exchange(inEndHandler, true);
    if (q) q->onEndOfStream.notify(0);
    inEndHandler = outer;
}

// The open of the file that joined: as a load's reports, without unloading or prerolling.
void PipelineEngine::Impl::adopt(const std::string& path) {
    joining.clear();
    joinTaken = true;
    report(kClosed);
    fileName = path;
    tags = pipeline->tags();
    readDuration(path);
    atEnd = false;
    if (autoStart) report(kPlaying);
    else report(kStopped);  // the open's Play follows; the stream plays meanwhile
}

void PipelineEngine::Impl::goIdle() {
    dropPipeline();
    idle = true;
    atEnd = false;
    lastPosition = 0.0;
}

void PipelineEngine::Impl::breakDown() {
    goIdle();
    rebuild = true;
    report(kStopped);
}

void PipelineEngine::Impl::revive() {
    // After a failure, a fresh pipeline: the sound output chose its device (or its silent
    // stand-in) when the old one started, and the server may have come back since.
    if (rebuild) {
        shutdown();
        ensurePipeline();
    }
    try {
        pipeline->useFilterFor(rate);
        pipeline->setUri(fileName);
        // Named before the preroll, where a short file may be read to its end; but after a
        // seek, which would have the file read to its end again.
        if (lastPosition <= 0.0) queueNext();
        pipeline->preroll(fileName);
    } catch (...) {
        dropPipeline();  // still stopped, still chosen
        throw;
    }
    idle = false;
    rebuild = false;
    const double from = lastPosition;
    if (from > 0.0) {
        pipeline->seek(rate, from);
        atEnd = false;
        queueNext();
    }
}

void PipelineEngine::Impl::handleEndOfStream() {
    // An EOS that a pause, stop or seek has overtaken is no longer true.
    if (state != kPlaying || atEnd) return;
    atEnd = true;
    if (durationSource == DurationSource::Estimated) {
        if (const auto at = pipeline->position(); at && *at > 0.0) duration = *at;
        durationSource = DurationSource::Counted;
    }
    const std::uint64_t generation = pipeline->generation();
    notifyEnd();
    if (!q) return;
    // The handler may have loaded the next track, restarted or stopped this one.
    if (generation != pipeline->generation() || !atEnd || state != kPlaying) {
        queueNext();
        return;
    }
    goIdle();
    report(kStopped);
}

PipelineEngine::PipelineEngine(PostToUiThread post, std::string audioSink, PipelineMaker make) :
    d(std::make_shared<Impl>(std::move(post), std::move(audioSink), std::move(make))) {
    d->q = this;
}

PipelineEngine::~PipelineEngine() {
    d->q = nullptr;
    d->shutdown();
}

void PipelineEngine::setFileName(const std::string& path) { d->load(path); }

std::string PipelineEngine::fileName() const { return d->fileName; }

void PipelineEngine::setNextFileNames(const std::vector<std::string>& files) {
    d->next = files;
    d->queueNext();
}

MediaTags PipelineEngine::tags() const { return d->tags; }

double PipelineEngine::duration() const { return d->duration; }

double PipelineEngine::currentPosition() const {
    // Only a playing pipeline moves: a paused one keeps the position it settled at, and the
    // query would travel down to the sound sink for the same answer.
    if (!d->live() || d->state != kPlaying) return d->loaded() ? d->lastPosition : 0.0;
    if (const auto at = d->pipeline->position()) d->lastPosition = *at;
    return d->lastPosition;
}

void PipelineEngine::setCurrentPosition(double seconds) {
    if (!d->loaded() || std::isnan(seconds)) return;
    seconds = std::max(seconds, 0.0);
    if (d->duration > 0.0) seconds = std::min(seconds, d->duration);
    if (d->idle || !d->joining.empty()) d->lastPosition = seconds;  // the next Play starts there
    else d->seekTo(seconds);
    d->reportPositionMoved();
}

std::int32_t PipelineEngine::playState() const { return d->state; }

bool PipelineEngine::autoStart() const { return d->autoStart; }

void PipelineEngine::setAutoStart(bool on) { d->autoStart = on; }

double PipelineEngine::rate() const { return d->rate; }

void PipelineEngine::setRate(double factor) {
    if (!(factor >= kMinRate && factor <= kMaxRate)) {
        throw InvalidValueError("Rate must be between " + std::to_string(kMinRate) + " and " +
                                std::to_string(kMaxRate) + ", not " + std::to_string(factor));
    }
    if (factor == d->rate) return;
    if (d->live()) d->pipeline->setTempo(factor);
    d->rate = factor;  // an idle pipeline takes the speed at its next preroll
    d->queueNext();
    d->reportPositionMoved();
}

std::int32_t PipelineEngine::volume() const { return d->volume; }

void PipelineEngine::setVolume(std::int32_t hundredthsOfDb) {
    if (hundredthsOfDb < kMinVolume || hundredthsOfDb > kMaxVolume) {
        throw InvalidValueError("Volume must be between " + std::to_string(kMinVolume) + " and " +
                                std::to_string(kMaxVolume) + ", not " +
                                std::to_string(hundredthsOfDb));
    }
    d->volume = hundredthsOfDb;
    d->applyVolume();
}

std::int32_t PipelineEngine::balance() const { return d->balance; }

void PipelineEngine::setBalance(std::int32_t hundredthsOfDb) {
    if (hundredthsOfDb < -kMaxBalance || hundredthsOfDb > kMaxBalance) {
        throw InvalidValueError("Balance must be between " + std::to_string(-kMaxBalance) +
                                " and " + std::to_string(kMaxBalance) + ", not " +
                                std::to_string(hundredthsOfDb));
    }
    d->balance = hundredthsOfDb;
    d->applyBalance();
}

bool PipelineEngine::mute() const { return d->mute; }

void PipelineEngine::setMute(bool on) {
    d->mute = on;
    d->applyVolume();
}

void PipelineEngine::play() {
    if (!d->loaded() || (d->state == kPlaying && !d->atEnd)) return;
    if (d->atEnd && !d->joining.empty() && d->joining == d->fileName) {
        // The track joined itself (Repeat): it sounds again from its start already.
        d->joinTaken = true;
        d->atEnd = false;
        return;
    }
    if (d->idle) d->revive();
    if (d->atEnd) d->seekTo(0.0);
    if (!d->pipeline->setPlaying())
        throw d->takeBusError("The file could not be played: " + d->fileName);
    d->report(kPlaying);
    d->queueNext();
}

void PipelineEngine::pause() {
    if (!d->live()) return;
    d->pipeline->setPausedAndSettle();
    if (const auto at = d->pipeline->position()) d->lastPosition = *at;
    d->report(kPaused);
}

void PipelineEngine::stop() {
    if (!d->loaded()) return;
    const bool moved = d->lastPosition != 0.0 || !d->idle;
    // The open that follows a join stops first; the joined file plays on meanwhile.
    if (!d->idle && d->joining.empty()) d->goIdle();
    d->lastPosition = 0.0;
    d->report(kStopped);
    if (moved) d->reportPositionMoved();
}

}  // namespace quavero
