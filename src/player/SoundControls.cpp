#include "player/SoundControls.h"

#include "context/Subsystems.h"

namespace quavero {

// Direction is +1 or -1: from 40, the bar is asked for 55 or 25.
void StepVolume(AppContext& ctx, int direction) {
    RangeControl& bar = ctx.main.vscVolume;
    // The bar refuses a value outside its range; its Change then never reaches the engine.
    bar.setValue(bar.value() + direction * kVolumeStep);
}

void ToggleMute(AppContext& ctx) {
    FrmMain& f = ctx.main;
    f.mnuPlayMute.setChecked(!f.mnuPlayMute.checked());
    // Read back after the flip, so the engine and the widgets follow the check mark.
    const bool muted = f.mnuPlayMute.checked();
    ctx.engine.setMute(muted);
    f.vscVolume.setEnabled(!muted);
    // Muting appends to the present caption, while unmuting replaces the whole of it.
    if (muted) f.setCaption(f.caption() + kMutedSuffix);
    else f.setCaption(kUnmutedCaption);
    f.mnuPlayVolume.setEnabled(!muted);
}

void ChooseSpeed(AppContext& ctx, const PlaySpeed& speed) {
    FrmMain& f = ctx.main;
    ctx.engine.setRate(speed.rate);
    for (const PlaySpeed& s : kPlaySpeeds) (f.*s.item).setChecked(s.item == speed.item);
}

void ToggleVolumePanel(FrmMain& f) {
    f.mnuViewVolume.setChecked(!f.mnuViewVolume.checked());
    const bool shown = f.mnuViewVolume.checked();
    f.vscVolume.setVisible(shown);
    // With the bar shown, the label gives up 360 units, from 2295 down to 1935.
    f.lblDuration.setWidth(shown ? kDurationWidthBesideVolume : kDurationWidthOverVolume);
}

void ToggleBalancePanel(FrmMain& f) {
    f.mnuViewBalance.setChecked(!f.mnuViewBalance.checked());
    const bool shown = f.mnuViewBalance.checked();
    f.sldBalance.setVisible(shown);
    f.lblBalance.setVisible(shown);
    f.lblOpenFile.setWidth(shown ? kOpenFileWidthBesideBalance : kOpenFileWidthOverBalance);
}

namespace {

// Volume, balance, mute, speed and the View menu's panel toggles. Every setting goes
// straight to the engine; nothing is kept between runs.
class SoundControls final : public Subsystem {
public:
    explicit SoundControls(AppContext& ctx) {
        FrmMain& f = ctx.main;
        const ErrorTrap& trap = ctx.trap;
        auto sendVolume = trap.wrap([&ctx] { ctx.engine.setVolume(ctx.main.vscVolume.value()); });
        f.vscVolume.onChange = sendVolume;
        f.vscVolume.onScroll = sendVolume;
        // The engine starts at the bar's value, as if set at design time.
        sendVolume();
        f.sldBalance.onScroll =
                trap.wrap([&ctx] { ctx.engine.setBalance(ctx.main.sldBalance.value()); });
        f.mnuPlayVolumeUp.onClick = trap.wrap([&ctx] { StepVolume(ctx, +1); });
        f.mnuPlayVolumeDown.onClick = trap.wrap([&ctx] { StepVolume(ctx, -1); });
        f.mnuPlayMute.onClick = trap.wrap([&ctx] { ToggleMute(ctx); });

        for (const PlaySpeed& s : kPlaySpeeds)
            (f.*s.item).onClick = trap.wrap([&ctx, &s] { ChooseSpeed(ctx, s); });
        f.mnuViewVolume.onClick = trap.wrap([&f] { ToggleVolumePanel(f); });
        f.mnuViewBalance.onClick = trap.wrap([&f] { ToggleBalancePanel(f); });
    }
};

}  // namespace

std::unique_ptr<Subsystem> MakeSoundControls(AppContext& ctx) {
    return std::make_unique<SoundControls>(ctx);
}

}  // namespace quavero
