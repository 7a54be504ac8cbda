#include "context/EngineFollowers.h"
#include "context/Subsystems.h"
#include "formats/TimeText.h"
#include "player/NextFiles.h"
#include "player/PositionRules.h"
#include "player/Transport.h"

namespace quavero {

namespace {

// Switches the position tick: on while a track plays or is paused, off once the engine is
// closed. Other states keep a running tick, so a stopped track still shows 0:00.
void SwitchPositionTick(AppContext& ctx) {
    FrmMain& f = ctx.main;
    switch (PositionTickSwitch(ctx.engine.playState())) {
    case TickSwitch::On: f.tmrCurrent.setEnabled(true); break;
    case TickSwitch::Off:
        f.tmrCurrent.setEnabled(false);
        f.lblCurrent.setCaption("Current Position:");
        break;
    case TickSwitch::Keep: break;
    }
}

// The switch follows the engine's reports instead of asking 14 times a second. Only a state
// that cannot be read is asked again at the switching tick's interval, and reported on each
// of its ticks, until it reads again.
void FollowTickSwitch(AppContext& ctx) {
    Timer& poll = ctx.main.tmrOnOffCurrent;
    const bool ok = ctx.trap.run([&ctx] { SwitchPositionTick(ctx); });
    const int interval = ok ? 0 : kTickSwitchPollMs;
    if (poll.interval() != interval) poll.setInterval(interval);
}

// Writes the running position. A position that cannot be read leaves the label as it is for
// this tick: four reports a second would bury the user.
void ShowPosition(AppContext& ctx) {
    FrmMain& f = ctx.main;
    std::optional<std::int64_t> seconds;
    try {
        seconds = ShownSecond(ctx.engine.currentPosition());
    } catch (...) {
        return;
    }
    if (!seconds) return;
    f.PositionSeconds = *seconds;
    f.lblCurrent.setCaption("Current Position: " + PositionText(*seconds));
}

// The position tick wakes only when the label can change: while playing, at the moment the
// shown second turns; while paused or stopped, not at all (a seek or a new state is
// reported). A position or state that cannot be read is asked again at the tick's interval.
void AimPositionTick(AppContext& ctx) {
    Timer& tick = ctx.main.tmrCurrent;
    if (!tick.enabled()) return;
    int interval = kPositionTickMs;
    try {
        const std::int32_t state = ctx.engine.playState();
        if (state == MediaEngine::kPaused || state == MediaEngine::kStopped) {
            interval = 0;
        } else if (state == MediaEngine::kPlaying) {
            const auto ms =
                    MsUntilShownSecondChanges(ctx.engine.currentPosition(), ctx.engine.rate());
            if (ms) interval = *ms;
        }
    } catch (...) {}
    tick.setInterval(interval);
}

void PositionTick(AppContext& ctx) {
    ShowPosition(ctx);
    AimPositionTick(ctx);
}

// A state report or a moved position: the switch and the label as the next ticks would set
// them, at once.
void FollowEngine(AppContext& ctx) {
    FollowTickSwitch(ctx);
    if (ctx.main.tmrCurrent.enabled()) PositionTick(ctx);
}

// The end of the media: play it once more when Repeat is checked, otherwise go on to the
// playlist entry after the selected one, wrapping to the first.
void EndOfTrack(AppContext& ctx) {
    FrmMain& f = ctx.main;
    if (!f.mnuPlayRepeat.checked()) {
        ListBox& list = f.lstPlaylist;
        if (list.listIndex() == list.count() - 1) list.setListIndex(-1);
        if (list.count() == 0) return;
        list.setListIndex(list.listIndex() + 1);
        if (ctx.links.PlaySelectedEntry) ctx.links.PlaySelectedEntry();
        return;
    }
    ctx.engine.play();
    f.mnuPlayRepeat.setEnabled(true);
    SetTransportButton(ctx, f.imgPlay, "Play", false);
    SetTransportButton(ctx, f.imgStop, "Stop", true);
    SetTransportButton(ctx, f.imgPause, "Pause", true);
    f.mnuPlayRepeat.setChecked(false);
}

class PositionDisplay final : public Subsystem {
public:
    explicit PositionDisplay(AppContext& ctx) {
        FrmMain& f = ctx.main;
        f.tmrOnOffCurrent.onTimer = [&ctx] { FollowTickSwitch(ctx); };
        f.tmrCurrent.onTimer = [&ctx] { PositionTick(ctx); };
        MediaEngine& engine = ctx.engine;
        ended_ = engine.onEndOfStream.connect(
                [&ctx](std::int32_t) { ctx.trap.run([&ctx] { EndOfTrack(ctx); }); },
                kFollowsAsPosition);
        // After the transport has taken a stop, so the label reads what the stop left.
        stateChange_ = engine.onPlayStateChange.connect(
                [&ctx](std::int32_t, std::int32_t) { FollowEngine(ctx); }, kFollowsAsPosition);
        moved_ = engine.onPositionChange.connect([&ctx] { FollowEngine(ctx); }, kFollowsAsPosition);
        FollowEngine(ctx);
        auto name = [&ctx] { ctx.trap.run([&ctx] { NameNextFiles(ctx, ctx.engine.fileName()); }); };
        nextByState_ = engine.onPlayStateChange.connect(
                [name](std::int32_t, std::int32_t) { name(); }, kAfterEveryFollower);
        nextByList_ = f.lstPlaylist.changes.connect([name](Prop, int) { name(); });
        nextByRepeat_ = f.mnuPlayRepeat.changes.connect([name](Prop p, int) {
            if (p == Prop::Checked) name();
        });
    }

private:
    Connection nextByState_;
    Connection nextByList_;
    Connection nextByRepeat_;
    Connection ended_;
    Connection stateChange_;
    Connection moved_;
};

}  // namespace

std::unique_ptr<Subsystem> MakePositionDisplay(AppContext& ctx) {
    return std::make_unique<PositionDisplay>(ctx);
}

}  // namespace quavero
