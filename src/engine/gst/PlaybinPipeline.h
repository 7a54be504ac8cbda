#pragma once

#include "core/AppError.h"
#include "engine/MediaEngine.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quavero::gst {

// What the bus handler needs on GStreamer's threads. It outlives the pipeline when a message
// is in flight; the receiver it posts to holds the engine only weakly.
struct BusContext {
    PostToUiThread post;
    // Runs on the user-interface thread with a message and the generation it was posted in.
    std::function<void(GstMessage* msg, std::uint64_t generation)> receive;
    // Counts pipeline resets; a message posted for an earlier media is dropped.
    std::atomic<std::uint64_t> generation{0};
};

class BalanceSwitch;

// playbin with the program's output: the elements, their build and teardown, the bus (its
// sync handler posts the end, failures and new lengths to the user-interface thread), the
// synchronous preroll of a file, seeks, and the levels of the output's volume and balance.
// All members are called on the user-interface thread.
class PlaybinPipeline {
public:
    // audioSink: a gst-launch description of the output; empty picks the system's.
    PlaybinPipeline(PostToUiThread post, std::string audioSink);
    ~PlaybinPipeline();

    PlaybinPipeline(const PlaybinPipeline&) = delete;
    PlaybinPipeline& operator=(const PlaybinPipeline&) = delete;

    // Where the bus's posted messages go (see BusContext::receive).
    void setReceiver(std::function<void(GstMessage*, std::uint64_t)> receive);

    bool built() const { return playbin_ != nullptr; }
    // Makes playbin and the output; throws when GStreamer or an element is missing.
    void build();
    // Back to nothing: the next build makes every element afresh.
    void shutdown();
    // Back to NULL: no streaming thread is left afterwards, and no message of the old media
    // on the bus or in flight is delivered.
    void drop();

    // Whether a posted message is of the current media and was not raised already.
    bool isCurrent(GstMessage* msg, std::uint64_t generation) const;
    std::uint64_t generation() const { return busContext_->generation; }

    void setUri(const std::string& path);
    // Only while the pipeline is down: playbin takes a new filter at its next preroll.
    void useFilterFor(double rate);
    bool filterInPath() const { return filterInPath_; }

    // To PAUSED, and waits for the preroll; throws the failure in words.
    void preroll(const std::string& path);
    // A flushing, accurate seek at the rate, waiting until it settles.
    void seek(double rate, double seconds);
    void waitSettled() const;
    // false when the pipeline refused.
    bool setPlaying();
    void setPausedAndSettle();

    std::optional<double> position() const;
    std::optional<double> reportedDuration() const;
    // The stream's bitrate from its tags (0 for none) and its length in bytes (0 for unknown).
    unsigned bitrate() const;
    std::int64_t byteLength() const;
    MediaTags tags() const;

    // The ERROR that a failed state change put on the bus, else the fallback words.
    AppError takeBusError(const std::string& fallback, const std::string& path);

    void setVolume(double amplitude, bool mute);
    // panorama: audiopanorama's value; 0 lets buffers through untouched.
    void setPanorama(double panorama);

private:
    void checkSoundOutput(const std::vector<std::string>& warnings, const std::string& path);

    PostToUiThread post_;
    std::string audioSink_;
    std::shared_ptr<BusContext> busContext_ = std::make_shared<BusContext>();
    std::shared_ptr<BalanceSwitch> balanceSwitch_;

    GstElement* playbin_ = nullptr;
    GstElement* panorama_ = nullptr;
    GstElement* level_ = nullptr;
    GstElement* systemSink_ = nullptr;  // autoaudiosink, checked for its silent fallback
    GstBus* bus_ = nullptr;
    bool filterInPath_ = false;  // scaletempo is playbin's audio filter
    double segmentRate_ = 1.0;   // the rate of the pipeline's current segment
    // The ERROR that a load or Play waited for and raised itself; its posted copy is not
    // reported a second time.
    guint32 raisedError_ = GST_SEQNUM_INVALID;
};

}  // namespace quavero::gst
