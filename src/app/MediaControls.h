#pragma once

#include "app/OutsideRequests.h"
#include "context/AppContext.h"
#include "context/MediaFormats.h"
#include "context/PlaySpeeds.h"
#include "core/Signal.h"
#include "engine/TrackDetails.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quavero {

// The desktop's media controls (media keys, the desktop's media panel, playerctl) as the
// program sees them: state read from the main window's controls, and commands that run the
// window's own handlers under their enabled rules. A command that comes while a handler waits
// in a modal box waits in turn, as every request from outside does. The bus adaptor only
// translates.

enum class PlaybackStatus { Playing, Paused, Stopped };
const char* PlaybackStatusName(PlaybackStatus s);

// The volume bar's hundredths of a decibel as a linear amplitude (0 dB = 1.0).
double VolumeAmplitude(int barValue);
// The bar value an amplitude asks for: the nearest value that whole volume steps from the
// current one reach within the bar's range, so that it moves as F7 and F8 move it.
int VolumeBarValueFor(double amplitude, int current, int min, int max, int step);

// Which of the Play Speed menu's speeds a rate is; none for any other value.
std::optional<int> SpeedIndex(double rate);

// The open track as the media controls describe it.
struct TrackInfo {
    bool open = false;
    int serial = 0;  // counts the opens of this run: one per track
    std::string path;
    std::int64_t lengthUs = 0;
    std::string title;  // the tag, else the file's name
    std::string artist;
    std::string album;
    // Read apart once the track is open: empty until they arrive.
    TrackDetails details;
    bool operator==(const TrackInfo&) const = default;
};

// Every announced property at one moment.
struct MediaControlsState {
    PlaybackStatus status = PlaybackStatus::Stopped;
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    double volume = 0.0;
    double rate = 1.0;
    TrackInfo track;
    bool operator==(const MediaControlsState&) const = default;
};

class MediaControls {
public:
    // details: where each new track's details are asked for (none: they stay empty).
    MediaControls(AppContext& ctx, OutsideRequests& outside, TrackDetailsReader* details = nullptr);

    MediaControlsState state() const;
    std::int64_t positionUs() const;

    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    // Relative and absolute moves within the open track; the absolute one names its track.
    void seek(std::int64_t offsetUs);
    void setPosition(int trackSerial, std::int64_t positionUs);
    void setVolume(double amplitude);
    void setRate(double rate);
    // File > Open File with this path as the dialog's answer.
    void openFile(const std::string& path);
    void raise();
    void quit();

    // One of the controls the state is read from has changed (several may change at once).
    Signal<> changed;
    // The position jumped (by a seek of these controls or elsewhere): the new position.
    Signal<std::int64_t> seeked;

private:
    TrackInfo track() const;
    void moveTo(std::int64_t positionUs);
    void request(std::function<void()> command) { outside_.submit(std::move(command)); }
    void readDetails();

    AppContext& ctx_;
    OutsideRequests& outside_;
    int serial_ = 0;
    TrackDetailsReader* reader_;
    TrackDetails details_;  // those of the track serial_ names, once read
    // Answers that come after the controls are gone find this expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<Connection> watches_;
};

}  // namespace quavero
