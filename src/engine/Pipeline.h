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
        // Within the pipeline only: the time by which a file taken to follow must have begun,
        // and a stream let through (seconds: its running time), to be announced as it sounds.
        Overdue,
        NextEntered,
    };
    Kind kind = Kind::EndOfStream;
    std::uint64_t generation = 0;
    double seconds = 0.0;
    AppError error{"", 0, ""};
    std::string path;
};

// playbin with the program's output: the elements, their build and teardown, the bus (posted
// to the user-interface thread as PipelineEvents), the synchronous preroll of a file, seeks,
// and the levels of the output's volume and balance. All members are called on the
// user-interface thread.
class Pipeline {
public:
    virtual ~Pipeline() = default;

    // Where the pipeline's events go: on the user-interface thread.
    virtual void setReceiver(std::function<void(const PipelineEvent&)> receive) = 0;

    virtual bool built() const = 0;
    // Makes playbin and the output; throws when GStreamer or an element is missing.
    virtual void build() = 0;
    // Back to nothing: the next build makes every element afresh.
    virtual void shutdown() = 0;
    // Back to NULL: no streaming thread is left afterwards, and every event of the old media
    // still in flight carries an earlier generation than the one that follows.
    virtual void drop() = 0;
    virtual std::uint64_t generation() const = 0;

    virtual void setUri(const std::string& path) = 0;
    // The files to play after the current one without a gap, in order (none: nothing), each
    // taken when the one before is about to finish. Any time: a file taken that is no longer
    // the one named when its stream would start is not let through, and the output ends there
    // as at the end of the media. Each NextStarted delivered drops the first; a reset of the
    // pipeline forgets them all.
    virtual void setNext(const std::vector<std::string>& files) = 0;
    // Whether playbin has taken a file to follow (or refused one at the output): it has moved
    // on from the current file, and a seek in that file needs the file loaded again.
    virtual bool movedOn() const = 0;
    // Only while the pipeline is down: playbin takes a new filter at its next preroll. The
    // streams that join a stream play at the speed of the last seek.
    virtual void useFilterFor(double rate) = 0;
    virtual bool filterInPath() const = 0;

    // To PAUSED, and waits for the preroll; throws the failure in words.
    virtual void preroll(const std::string& path) = 0;
    // A flushing, accurate seek at the rate, waiting until it settles. false, and nothing
    // done, once playbin has moved on (as movedOn()): decided at once with playbin's taking of
    // a follower, which a flush in the middle of its switch to that file would hang.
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
