#include "player/Transport.h"

#include "context/Pictures.h"

namespace quavero {

void SetTransportButton(AppContext& ctx, ImageBox& box, const std::string& button, bool enabled) {
    box.setEnabled(enabled);
    LoadInto(ctx, box,
             ButtonPicturePath(ctx, button,
                               enabled ? PictureState::Normal : PictureState::Disabled));
}

namespace {

void ApplyLook(AppContext& ctx, bool play, bool pause, bool stop) {
    FrmMain& f = ctx.main;
    SetTransportButton(ctx, f.imgPlay, "Play", play);
    f.mnuPlayPlay.setEnabled(play);
    SetTransportButton(ctx, f.imgPause, "Pause", pause);
    f.mnuPlayPause.setEnabled(pause);
    SetTransportButton(ctx, f.imgStop, "Stop", stop);
    f.mnuPlayStop.setEnabled(stop);
}

}  // namespace

void ApplyNoFileLook(AppContext& ctx) { ApplyLook(ctx, false, false, false); }
void ApplyReadyLook(AppContext& ctx) { ApplyLook(ctx, true, false, false); }
void ApplyPlayingLook(AppContext& ctx) { ApplyLook(ctx, false, true, true); }

void PlayTrack(AppContext& ctx) {
    ctx.engine.play();
    ApplyPlayingLook(ctx);
    ctx.main.mnuPlayRepeat.setEnabled(true);
}

void PauseTrack(AppContext& ctx) {
    FrmMain& f = ctx.main;
    ctx.engine.pause();
    SetTransportButton(ctx, f.imgPlay, "Play", true);
    f.mnuPlayPlay.setEnabled(true);
    SetTransportButton(ctx, f.imgPause, "Pause", false);
    f.mnuPlayPause.setEnabled(false);
}

void StopTrack(AppContext& ctx) {
    FrmMain& f = ctx.main;
    SetTransportButton(ctx, f.imgPause, "Pause", false);
    f.mnuPlayPause.setEnabled(false);
    SetTransportButton(ctx, f.imgStop, "Stop", false);
    f.mnuPlayStop.setEnabled(false);
    SetTransportButton(ctx, f.imgPlay, "Play", true);
    f.mnuPlayPlay.setEnabled(true);
    f.mnuPlayRepeat.setEnabled(false);
    f.mnuPlayRepeat.setChecked(false);
    ctx.engine.stop();
    ctx.engine.setCurrentPosition(0.0);
    f.PositionSeconds = 0;
}

void ToggleRepeat(AppContext& ctx) {
    ctx.main.mnuPlayRepeat.setChecked(!ctx.main.mnuPlayRepeat.checked());
}

// The engine posts its reports, so the stop and load of an open are reported after the open
// has given the ready look and enabled Repeat; taken as a new stop they would grey Repeat out
// after every open. Pictures that show the ready look have taken the stop in already (an
// open that left the track ready, a Stop, an earlier report), so nothing changes then.
void OnEngineStateChange(AppContext& ctx) {
    if (ctx.engine.playState() != MediaEngine::kStopped) return;
    FrmMain& f = ctx.main;
    if (f.imgPlay.enabled() && !f.imgPause.enabled() && !f.imgStop.enabled()) return;
    f.mnuPlayRepeat.setEnabled(false);
    SetTransportButton(ctx, f.imgPlay, "Play", true);
    SetTransportButton(ctx, f.imgStop, "Stop", false);
    SetTransportButton(ctx, f.imgPause, "Pause", false);
    f.PositionSeconds = 0;
}

}  // namespace quavero
