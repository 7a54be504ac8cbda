#pragma once

#include "core/AppError.h"
#include "engine/MediaEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quavero {

// What the pipeline tells the state machine, on the user-interface thread, tagged with the
// generation of the media it was raised for: a reset of the pipeline starts a new
// generation, and an event of an earlier one is no longer true.
struct PipelineEvent {
    enum class Kind {
        EndOfStream,
        // The pipeline has a new figure for the length; seconds holds it (0: none yet).
        DurationChanged,
        // A failure while the media plays, in the error report's words.
        Failure,
        // The first file named with setNext (path) starts to sound: its first sample follows
        // the last of the one before.
        NextStarted,
    };
    Kind kind = Kind::EndOfStream;
    std::uint64_t generation = 0;
    double seconds = 0.0;
    AppError error{"", 0, ""};
    std::string path;
};

// The playback pipeline: a decoder per named file joined in order into one output, their build
// and teardown, the bus (posted to the user-interface thread as PipelineEvents), the
// synchronous preroll of a file, seeks, the speed, and the levels of the output's volume and
// balance. All members are called on the user-interface thread.
class Pipeline {
public:
    virtual ~Pipeline() = default;

    // Where the pipeline's events go: on the user-interface thread.
    virtual void setReceiver(std::function<void(const PipelineEvent&)> receive) = 0;

    virtual bool built() const = 0;
    // Makes the join and the output; throws when GStreamer or an element is missing.
    virtual void build() = 0;
    // Back to nothing: the next build makes every element afresh.
    virtual void shutdown() = 0;
    // Back to NULL: no streaming thread is left afterwards, and every event of the old media
    // still in flight carries an earlier generation than the one that follows.
    virtual void drop() = 0;
    virtual std::uint64_t generation() const = 0;

    virtual void setUri(const std::string& path) = 0;
    // The files to play after the current one without a gap, in order (none: nothing), each
    // decoded ahead. Any time: a file no longer named is taken out before it sounds, and with
    // none left the output ends as at the end of the media; a file to follow that fails is
    // refused with those after it. Each NextStarted delivered drops the first; a reset of the
    // pipeline forgets them all.
    virtual void setNext(const std::vector<std::string>& files) = 0;
    // Whether the output has gone on to a file to follow that is not yet heard: the current
    // file has been read to its end, and a seek in it needs the file loaded again.
    virtual bool movedOn() const = 0;
    // Only while the pipeline is down: the speed the next preroll plays at (the speed element
    // is in the path at any speed but 1).
    virtual void useFilterFor(double rate) = 0;
    // While the media plays or pauses: a new speed at once, nothing flushed, the speed element
    // taken into or out of the path as the speed needs it.
    virtual void setTempo(double rate) = 0;

    // To PAUSED, and waits for the preroll; throws the failure in words.
    virtual void preroll(const std::string& path) = 0;
    // A flushing, accurate seek in the current file, waiting until it settles; it plays on at
    // the speed set. false, and nothing done, once the output has moved on (movedOn()).
    virtual bool seek(double rate, double seconds) = 0;
    // false when the pipeline refused.
    virtual bool setPlaying() = 0;
    virtual void setPausedAndSettle() = 0;

    virtual std::optional<double> position() const = 0;
    virtual std::optional<double> reportedDuration() const = 0;
    // The stream's bitrate from its tags (0 for none) and its length in bytes (0 for unknown).
    virtual unsigned bitrate() const = 0;
    virtual std::int64_t byteLength() const = 0;
    virtual MediaTags tags() const = 0;

    // The ERROR that a failed state change put on the bus, else the fallback words.
    virtual AppError takeBusError(const std::string& fallback, const std::string& path) = 0;

    virtual void setVolume(double amplitude, bool mute) = 0;
    // panorama: audiopanorama's value; 0 lets buffers through untouched.
    virtual void setPanorama(double panorama) = 0;
};

// Makes a pipeline whose output is the gst-launch description audioSink (empty: the system's
// sound output) and whose events reach the program through post.
using PipelineMaker =
        std::function<std::unique_ptr<Pipeline>(PostToUiThread post, std::string audioSink)>;

}  // namespace quavero
