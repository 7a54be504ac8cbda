#pragma once

#include "core/AppError.h"
#include "core/Signal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quavero {

// What a file's own tags say about it; a text is empty where they say nothing.
struct MediaTags {
    std::string title;
    std::string artist;
    std::string album;
    bool operator==(const MediaTags&) const = default;
};

// The playback component as the program uses it. Every member that fails throws AppError
// with the engine's own source, number and words.
//
// Units: seconds for Duration and CurrentPosition; hundredths of a decibel for Volume
// (0 loudest, -1000 = -10 dB) and Balance (+1800 lowers the left channel by 18 dB, -1800 the
// right); Rate is a speed factor that keeps the pitch.
class MediaEngine {
public:
    enum State : std::int32_t {
        kStopped = 0,
        kPaused = 1,
        kPlaying = 2,
        kTransitioning = 3,
        kClosed = 6,
        // A passing state that the position display takes for closed; the GStreamer
        // adapter never reports it.
        kPassingAsClosed = 7,
    };

    virtual ~MediaEngine() = default;

    // A path loads that file synchronously (Duration is valid on return, and playback starts
    // by itself when AutoStart is true); an empty text unloads. A file that cannot be loaded
    // throws and leaves the engine closed.
    virtual void setFileName(const std::string& path) = 0;
    virtual std::string fileName() const = 0;
    // The files that play after this one as its end and the ends after it will choose them,
    // in order (none: nothing follows), queued ahead so that the first sample of each follows
    // the last of the one before. Such an end is reported when the next file starts to sound,
    // and a load of that file from the end's handler loads nothing: it plays already. Kept
    // current by the program, also across loads: a file no longer named when its turn comes
    // is not played, and the end is reported as at any end.
    virtual void setNextFileNames(const std::vector<std::string>&) {}

    virtual double duration() const = 0;
    virtual double currentPosition() const = 0;
    // Any value is accepted; values outside the media are clamped (or ignored when closed).
    virtual void setCurrentPosition(double seconds) = 0;
    virtual std::int32_t playState() const = 0;

    virtual bool autoStart() const = 0;
    virtual void setAutoStart(bool on) = 0;
    virtual double rate() const = 0;
    virtual void setRate(double factor) = 0;
    virtual std::int32_t volume() const = 0;
    virtual void setVolume(std::int32_t hundredthsOfDb) = 0;
    virtual std::int32_t balance() const = 0;
    virtual void setBalance(std::int32_t hundredthsOfDb) = 0;
    virtual bool mute() const = 0;
    virtual void setMute(bool on) = 0;

    // The tags of the loaded file as its load found them; none while closed.
    virtual MediaTags tags() const { return {}; }

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    // Events, always delivered on the user-interface thread between other events, to every
    // observer connected, lowest order first (the program states its observers' orders in
    // app/EngineFollowers.h).
    Signal<std::int32_t /*result*/> onEndOfStream;
    Signal<std::int32_t /*oldState*/, std::int32_t /*newState*/> onPlayStateChange;
    // The position moved other than by playing on (a seek, a stop, a new rate): what shows
    // the position reads it again.
    Signal<> onPositionChange;
    // A failure while the media plays (the sound server went away, a damaged frame further
    // in). The track is stopped by then and stays chosen: the next Play loads it afresh.
    Signal<const AppError& /*error*/> onError;
};

// Runs a function later on the user-interface thread; the composition root supplies it.
using PostToUiThread = std::function<void(std::function<void()>)>;

}  // namespace quavero
