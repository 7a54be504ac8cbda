#pragma once

#include "core/AppError.h"
#include "engine/MediaEngine.h"
#include "engine/Pipeline.h"

#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quavero::gst {

class BalanceSwitch;
class PlaybinPipeline;

// The files that follow without a gap, shared by the user-interface thread (which names it),
// playbin's about-to-finish (which takes it) and the output's probe (which lets its stream
// through only while it is still the one named).
struct JoinState {
    std::mutex mutex;
    // Woken when a stream starts at the sink, a follower is refused, or the pipeline resets.
    std::condition_variable changed;
    // Streams given to playbin since the last reset (the loaded file's own first), and those
    // whose start playbin has seen at the sink: only then has it made that file's group its
    // current one.
    int streamsGiven = 1;
    int streamsStarted = 0;
    std::uint64_t resets = 0;
    bool resetting = false;  // on the way to NULL: a wait would hold up the state change
    // A flushing seek is under way; and its flush is on its way through the output, which
    // waits for every streaming thread, one of which may wait in about-to-finish.
    bool seeking = false;
    bool flushing = false;
    // A follower given, whose group playbin has yet to give its uri: its decoder is in the bin
    // without one for a moment, and a state change of the bin then fails it ("No URI"). So
    // the two exclude each other: no state change while switching, and no answer during one.
    bool switching = false;
    bool changingState = false;
    // Named by setNext, after the last stream whose start the user-interface thread heard of.
    std::vector<std::string> chain;
    int unseen = 0;  // streams let through whose start has not reached that thread yet
    // Given to playbin, in order; their streams have not begun. A short file may be read to
    // its end, and the next taken, before its own stream reaches the output.
    std::deque<std::string> taken;
    std::string started;          // the stream let through last
    bool blocking = false;        // a taken stream no longer named: the output ended before it
    bool announce = false;        // the started stream's first buffer is still to come
    bool ownStreamSeen = false;   // the loaded file's own stream has reached the output
    bool followerFailed = false;  // a file taken to follow reported a failure
    // playbin asked for a file to follow since the last seek, and none was named: a seek read
    // the rest of the file before the files to follow it were named.
    bool unanswered = false;
    GstSegment segment{};
    // The running time at which the last buffer into the output ends.
    GstClockTime end = GST_CLOCK_TIME_NONE;
    // The started stream's segment is still to come; and, once it came through the tempo
    // filter, the time stamp its next buffer takes to follow the one before without a break.
    bool joined = false;
    GstClockTime restamp = GST_CLOCK_TIME_NONE;
    gint64 shift = 0;  // how much earlier the restamped stream runs than it was stamped
    // When the last buffer went into the output (g_get_monotonic_time).
    gint64 lastData = 0;
};

// What the bus handler needs on GStreamer's threads. It outlives the pipeline when a message
// is in flight; a message reaches the pipeline only while owner is set.
struct BusContext : std::enable_shared_from_this<BusContext> {
    PostToUiThread post;
    // Read and written on the user-interface thread only.
    PlaybinPipeline* owner = nullptr;
    // Counts pipeline resets; the events of a message carry the count it was posted in.
    std::atomic<std::uint64_t> generation{0};
    JoinState join;
    // Whether the output keeps to the clock; one that does not (a capture to a file) has
    // written a stream's samples long before their time, and its joins are announced at once.
    std::atomic<bool> outputSyncs{true};
    // The speed of the last seek since the preroll (1 before one): a stream that joins starts
    // at its own speed, 1, and is set to this one as it enters the play sink.
    std::atomic<double> rate{1.0};

    // Posts an event to the pipeline's receiver on the user-interface thread.
    void postEvent(PipelineEvent event);
};

// Pipeline on playbin.
class PlaybinPipeline final : public Pipeline {
public:
    // audioSink: a gst-launch description of the output; empty picks the system's.
    PlaybinPipeline(PostToUiThread post, std::string audioSink);
    ~PlaybinPipeline() override;

    PlaybinPipeline(const PlaybinPipeline&) = delete;
    PlaybinPipeline& operator=(const PlaybinPipeline&) = delete;

    // Makes these pipelines, for a program that links this code.
    static PipelineMaker Maker();

    void setReceiver(std::function<void(const PipelineEvent&)> receive) override;

    bool built() const override { return playbin_ != nullptr; }
    void build() override;
    void shutdown() override;
    void drop() override;

    std::uint64_t generation() const override { return busContext_->generation; }

    // A message the bus handler posted, on the user-interface thread, as the program's event.
    void deliver(GstMessage* msg, std::uint64_t generation);
    void receive(PipelineEvent event);

    void setUri(const std::string& path) override;
    void setNext(const std::vector<std::string>& files) override;
    bool movedOn() const override;
    void useFilterFor(double rate) override;
    bool filterInPath() const override { return filterInPath_; }

    void preroll(const std::string& path) override;
    bool seek(double rate, double seconds) override;
    bool setPlaying() override;
    void setPausedAndSettle() override;

    std::optional<double> position() const override;
    std::optional<double> reportedDuration() const override;
    unsigned bitrate() const override;
    std::int64_t byteLength() const override;
    MediaTags tags() const override;

    AppError takeBusError(const std::string& fallback, const std::string& path) override;

    void setVolume(double amplitude, bool mute) override;
    void setPanorama(double panorama) override;

private:
    void waitSettled() const;
    GstStateChangeReturn changeState(GstState state);
    void wakeFollowerWait();
    void endSeek();
    void forgetPositionSink();
    bool fromOutput(GstMessage* msg) const;

public:
    // Reports the end of the stream that plays when its last sample is due, unless the file
    // taken to follow it has begun by then.
    void endPlayingStreamOnTime(std::uint64_t generation);
    // Looks again after `delay`.
    void watchAfter(GstClockTime delay, std::uint64_t generation);

private:
    void checkSoundOutput(const std::vector<std::string>& warnings, const std::string& path);

    PostToUiThread post_;
    std::string audioSink_;
    std::function<void(const PipelineEvent&)> receive_;
    std::string path_;  // the file of the uri set last, named in the failures of its stream
    std::shared_ptr<BusContext> busContext_ = std::make_shared<BusContext>();
    std::shared_ptr<BalanceSwitch> balanceSwitch_;

    GstElement* playbin_ = nullptr;
    GstElement* panorama_ = nullptr;
    GstElement* level_ = nullptr;
    GstElement* systemSink_ = nullptr;  // autoaudiosink, checked for its silent fallback
    GstElement* output_ = nullptr;      // the output bin: the levels and the sink
    // The sink inside the output that answers the position, found at the first read after a
    // preroll: autoaudiosink makes its device sink anew each time it leaves NULL.
    mutable GstElement* positionSink_ = nullptr;
    GstBus* bus_ = nullptr;
    gulong joinProbe_ = 0;
    bool filterInPath_ = false;  // scaletempo is playbin's audio filter
    double segmentRate_ = 1.0;   // the rate of the pipeline's current segment
    gint64 pausedAt_ = -1;       // where the last seek went, until the pipeline next plays
    // The ERROR that a load or Play waited for and raised itself; its posted copy is not
    // reported a second time.
    guint32 raisedError_ = GST_SEQNUM_INVALID;
};

}  // namespace quavero::gst
