#include "app/Subsystems.h"
#include "player/TimeText.h"
#include "player/Transport.h"

namespace quavero {

namespace {

constexpr std::int32_t kEngineState7 = 7;

// Switches the position tick: on while a track plays or is paused, off once the engine is
// closed. Other states keep a running tick, so a stopped track still shows 0:00.
void SwitchPositionTick(AppContext& ctx) {
    FrmMain& f = ctx.main;
    const std::int32_t state = ctx.engine.playState();
    if (state == MediaEngine::kPlaying || state == MediaEngine::kPaused) {
        f.tmrCurrent.setEnabled(true);
    } else if (state == MediaEngine::kClosed || state == kEngineState7) {
        f.tmrCurrent.setEnabled(false);
        f.lblCurrent.setCaption("Current Position:");
    }
}

// Writes the running position. A position that cannot be read leaves the label as it is for
// this tick: four reports a second would bury the user.
void ShowPosition(AppContext& ctx) {
    FrmMain& f = ctx.main;
    std::optional<std::int64_t> seconds;
    try {
        seconds = RoundHalfEven(ctx.engine.currentPosition());
    } catch (...) {
        return;
    }
    if (!seconds) return;
    f.PositionSeconds = *seconds;
    f.lblCurrent.setCaption("Current Position: " + PositionText(*seconds));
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
        f.tmrOnOffCurrent.onTimer = ctx.trap.wrap([&ctx] { SwitchPositionTick(ctx); });
        f.tmrCurrent.onTimer = [&ctx] { ShowPosition(ctx); };
        auto previous = ctx.engine.onEndOfStream;
        ctx.engine.onEndOfStream = [&ctx, previous](std::int32_t result) {
            if (previous) previous(result);
            ctx.trap.run([&ctx] { EndOfTrack(ctx); });
        };
    }
};

}  // namespace

std::unique_ptr<Subsystem> MakePositionDisplay(AppContext& ctx) {
    return std::make_unique<PositionDisplay>(ctx);
}

}  // namespace quavero
