#pragma once

#include "core/AppError.h"
#include "engine/MediaEngine.h"
#include "engine/Pipeline.h"
#include "engine/gst/JoinHold.h"
#include "engine/gst/OutputChain.h"
#include "engine/gst/SpeedPath.h"
#include "engine/gst/StreamTimeline.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quavero::gst {

class BalanceSwitch;
class PlaybackPipeline;

// What GStreamer's threads reach of the pipeline: they post to the user-interface thread
// through it and never wait for it. It outlives the pipeline while a post is in flight; a
// post reaches the pipeline only while owner is set.
struct PipelineLink : std::enable_shared_from_this<PipelineLink> {
    PostToUiThread post;
    PlaybackPipeline* owner = nullptr;  // the user-interface thread's only
    // Counts resets of the pipeline; what is posted carries the count it was posted in.
    std::atomic<std::uint64_t> generation{0};

    // Runs work on the user-interface thread, if the pipeline is still that of generation.
    void postToOwner(std::uint64_t generation, std::function<void(PlaybackPipeline&)> work);
};

// Pipeline of the program's own: one decoder per named file, in order into concat, and after
// it one output chain (OutputChain). A track change is concat's switch to the next file's
// decoder; the next files are decoders added ahead, and one no longer named is taken out.
class PlaybackPipeline final : public Pipeline {
public:
    // audioSink: a gst-launch description of the output; empty picks the system's.
    PlaybackPipeline(PostToUiThread post, std::string audioSink);
    ~PlaybackPipeline() override;

    PlaybackPipeline(const PlaybackPipeline&) = delete;
    PlaybackPipeline& operator=(const PlaybackPipeline&) = delete;

    // Makes these pipelines, for a program that links this code.
    static PipelineMaker Maker();

    void setReceiver(std::function<void(const PipelineEvent&)> receive) override;
    bool built() const override { return pipeline_ != nullptr; }
    void build() override;
    void shutdown() override;
    void drop() override;
    std::uint64_t generation() const override { return link_->generation; }

    void setUri(const std::string& path) override;
    void setNext(const std::vector<std::string>& files) override;
    bool movedOn() const override;
    void useFilterFor(double rate) override;
    void setTempo(double rate) override;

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

    // On the user-interface thread, from what GStreamer's threads posted.
    void deliver(GstMessage* msg);
    void entered(const JoinedFile& file);
    // Announces the next file once its first sample is due to sound, or looks again then.
    void watchJoin();
    void speedSwitched(const SpeedPath::Switch& change);

private:
    // A named file in the pipeline: the one that sounds first, then those to follow in order.
    struct Entry {
        std::uint64_t id = 0;
        std::string path;
        GstElement* decoder = nullptr;
        GstPad* joinPad = nullptr;  // its pad of concat
        std::optional<JoinedFile> joined;
    };

    void addEntry(const std::string& path);
    void startFollowers();
    // Takes the entries from index on out of the pipeline, the last first.
    void removeFrom(std::size_t index);
    void removeEntry(Entry& entry);
    void announce();
    void watchAfter(GstClockTime delay);
    void buildOutput();
    void releaseOutput();
    void applyLevels();
    std::optional<GstClockTime> heard() const;
    GstPad* playingSource() const;  // the decoder output of the file that sounds, or null
    bool fromFollower(GstMessage* msg) const;
    void checkSoundOutput(const std::vector<std::string>& warnings, const std::string& path);

    std::string audioSink_;
    std::function<void(const PipelineEvent&)> receive_;
    std::shared_ptr<PipelineLink> link_ = std::make_shared<PipelineLink>();
    std::shared_ptr<BalanceSwitch> balanceSwitch_;

    GstElement* pipeline_ = nullptr;
    GstElement* join_ = nullptr;  // concat
    OutputChain output_;
    std::unique_ptr<SpeedPath> speedPath_;  // null without the speed element
    std::unique_ptr<JoinHold> joinHold_;    // null with an output that does not keep time
    GstCaps* format_ = nullptr;             // the output's one format, chosen at the first build
    std::unique_ptr<StreamTimeline> timeline_;
    GstBus* bus_ = nullptr;
    std::deque<Entry> entries_;
    std::uint64_t nextId_ = 1;
    std::string path_;  // the file that sounds, named in the failures of its stream

    // The speed and where it changed on the heard timeline: what the output has heard up to
    // a point (outAt, its own time) is the stream up to inAt, and after it runs at rate.
    struct SpeedChange {
        GstClockTime outAt = 0;
        GstClockTime inAt = 0;
        double rate = 1.0;
    };
    std::vector<SpeedChange> speedChanges_{{}};
    double tempo_ = 1.0;
    double amplitude_ = 1.0;
    bool mute_ = false;
    double panorama_ = 0.0;
    // The sink inside the output that answers the position, found at the first read after a
    // preroll: autoaudiosink makes its device sink anew each time it leaves NULL.
    mutable GstElement* positionSink_ = nullptr;
    // The ERROR that a load or Play waited for and raised itself; its posted copy is not
    // reported a second time.
    guint32 raisedError_ = GST_SEQNUM_INVALID;
};

}  // namespace quavero::gst
