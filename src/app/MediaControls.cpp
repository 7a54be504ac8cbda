#include "app/MediaControls.h"

#include "context/MediaFormats.h"
#include "media/Decibels.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quavero {

namespace {

constexpr double kUsPerSecond = 1e6;

// A menu item's command as its menu runs it: only while it and every menu above it are
// enabled.
void ClickMenu(std::initializer_list<MenuItem*> chainFromTop) {
    for (MenuItem* m : chainFromTop)
        if (!m->enabled()) return;
    (*(chainFromTop.end() - 1))->click();
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const char* PlaybackStatusName(PlaybackStatus s) {
    switch (s) {
    case PlaybackStatus::Playing: return "Playing";
    case PlaybackStatus::Paused: return "Paused";
    case PlaybackStatus::Stopped: break;
    }
    return "Stopped";
}

double VolumeAmplitude(int barValue) { return AmplitudeOfHundredthsOfDb(barValue); }

int VolumeBarValueFor(double amplitude, int current, int min, int max, int step) {
    // Silence asks for the quietest end.
    const double wanted = amplitude > 0.0 ? HundredthsOfDbOfAmplitude(amplitude) : min - step;
    const double steps = std::round(
            (std::clamp(wanted, double(min - step), double(max + step)) - current) / step);
    int value = current + static_cast<int>(steps) * step;
    while (value > max) value -= step;
    while (value < min) value += step;
    return value;
}

std::optional<int> SpeedIndex(double rate) {
    for (std::size_t i = 0; i < kPlaySpeeds.size(); ++i)
        if (std::abs(rate - kPlaySpeeds[i].rate) < 1e-9) return static_cast<int>(i);
    return std::nullopt;
}

MediaControls::MediaControls(AppContext& ctx, OutsideRequests& outside,
                             TrackDetailsReader* details) :
    ctx_(ctx), outside_(outside), reader_(details) {
    FrmMain& f = ctx.main;
    auto watch = [this](Control& c) {
        watches_.push_back(c.changes.connect([this](Prop p, int) {
            if (p == Prop::Enabled || p == Prop::Checked || p == Prop::Value || p == Prop::Caption)
                changed.notify();
        }));
    };
    for (Control* c :
         std::initializer_list<Control*>{&f.imgPlay, &f.imgPause, &f.imgStop, &f.cmdBack,
                                         &f.cmdNext, &f.vscVolume, &f.lblDuration})
        watch(*c);
    for (const PlaySpeed& s : kPlaySpeeds) watch(f.*s.item);
    // Close File is enabled exactly when an open has loaded its file: a new track.
    watches_.push_back(f.mnuFileClose.changes.connect([this](Prop p, int) {
        if (p != Prop::Enabled) return;
        if (ctx_.main.mnuFileClose.enabled()) {
            ++serial_;
            readDetails();
        }
        changed.notify();
    }));
}

void MediaControls::readDetails() {
    details_ = {};
    if (!reader_) return;
    reader_->read(ctx_.state.MediaFilePath,
                  [this, alive = std::weak_ptr<int>(alive_), serial = serial_](TrackDetails d) {
                      // A track opened since has details of its own coming.
                      if (alive.expired() || serial != serial_) return;
                      details_ = std::move(d);
                      changed.notify();
                  });
}

TrackInfo MediaControls::track() const {
    TrackInfo t;
    if (!ctx_.main.mnuFileClose.enabled()) return t;
    t.open = true;
    t.serial = serial_;
    t.path = ctx_.state.MediaFilePath;
    try {
        t.lengthUs = std::llround(std::max(0.0, ctx_.engine.duration()) * kUsPerSecond);
    } catch (const AppError&) {
        t.lengthUs = 0;
    }
    const MediaTags tags = ctx_.engine.tags();
    t.title = tags.title.empty() ? FileNameOf(t.path) : tags.title;
    t.artist = tags.artist;
    t.album = tags.album;
    t.details = details_;
    return t;
}

MediaControlsState MediaControls::state() const {
    const FrmMain& f = ctx_.main;
    MediaControlsState s;
    // The picture buttons are the play state: Pause is offered while playing, Stop while
    // playing or paused.
    s.status = f.imgPause.enabled()  ? PlaybackStatus::Playing
               : f.imgStop.enabled() ? PlaybackStatus::Paused
                                     : PlaybackStatus::Stopped;
    // As the desktop reads them: a track the Play key can start or keep playing, and one
    // that is playing or paused. (Players whose Play can do nothing are taken as having no
    // track: their title and position are not shown.) The commands themselves still run
    // only through enabled buttons.
    s.canPlay = f.imgPlay.enabled() || f.imgPause.enabled();
    s.canPause = f.imgPause.enabled() || f.imgStop.enabled();
    s.track = track();
    s.canSeek = s.track.open;
    s.canGoNext = f.cmdNext.enabled();
    s.canGoPrevious = f.cmdBack.enabled();
    s.volume = VolumeAmplitude(f.vscVolume.value());
    for (const PlaySpeed& speed : kPlaySpeeds)
        if ((f.*speed.item).checked()) s.rate = speed.rate;
    return s;
}

std::int64_t MediaControls::positionUs() const {
    if (!ctx_.main.mnuFileClose.enabled()) return 0;
    try {
        return std::llround(std::max(0.0, ctx_.engine.currentPosition()) * kUsPerSecond);
    } catch (const AppError&) {
        return 0;
    }
}

void MediaControls::play() {
    request([this] { ctx_.main.imgPlay.click(); });
}
void MediaControls::pause() {
    request([this] { ctx_.main.imgPause.click(); });
}
void MediaControls::stop() {
    request([this] { ctx_.main.imgStop.click(); });
}
void MediaControls::next() {
    request([this] { ctx_.main.cmdNext.click(); });
}
void MediaControls::previous() {
    request([this] { ctx_.main.cmdBack.click(); });
}

void MediaControls::playPause() {
    request([this] {
        FrmMain& f = ctx_.main;
        if (f.imgPause.enabled()) f.imgPause.click();
        else f.imgPlay.click();
    });
}

void MediaControls::moveTo(std::int64_t positionUs) {
    const bool done = ctx_.trap.run(
            [&] { ctx_.engine.setCurrentPosition(double(positionUs) / kUsPerSecond); });
    if (done) seeked.notify(this->positionUs());
}

void MediaControls::seek(std::int64_t offsetUs) {
    request([this, offsetUs] {
        const TrackInfo t = track();
        if (!t.open) return;
        const std::int64_t now = positionUs();
        // A seek past the end goes on to the next track, as the end of the track would;
        // compared before adding, so that no offset overflows.
        if (offsetUs > t.lengthUs - now) ctx_.main.cmdNext.click();
        else moveTo(std::max<std::int64_t>(0, now + offsetUs));
    });
}

void MediaControls::setPosition(int trackSerial, std::int64_t positionUs) {
    request([this, trackSerial, positionUs] {
        const TrackInfo t = track();
        if (!t.open || trackSerial != t.serial || positionUs < 0 || positionUs > t.lengthUs) return;
        moveTo(positionUs);
    });
}

void MediaControls::setVolume(double amplitude) {
    request([this, amplitude] {
        RangeControl& bar = ctx_.main.vscVolume;
        // While muted the bar cannot be moved.
        if (!bar.enabled() || std::isnan(amplitude)) return;
        bar.userScroll(
                VolumeBarValueFor(amplitude, bar.value(), bar.min(), bar.max(), bar.smallChange()));
    });
}

void MediaControls::setRate(double rate) {
    // A rate of 0 asks for a pause.
    if (rate == 0.0) {
        pause();
        return;
    }
    const std::optional<int> i = SpeedIndex(rate);
    if (!i) return;
    request([this, index = static_cast<std::size_t>(*i)] {
        FrmMain& f = ctx_.main;
        ClickMenu({&f.mnuPlay, &f.mnuPlaySpeed, &(f.*kPlaySpeeds[index].item)});
    });
}

void MediaControls::openFile(const std::string& path) { outside_.openFiles({path}); }

void MediaControls::raise() { ctx_.main.activate(); }

// File > Exit, with its question.
void MediaControls::quit() {
    request([this] { ClickMenu({&ctx_.main.mnuFile, &ctx_.main.mnuFileExit}); });
}

}  // namespace quavero
