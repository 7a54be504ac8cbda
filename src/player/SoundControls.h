#pragma once

#include "context/AppContext.h"
#include "context/PlaySpeeds.h"

namespace quavero {

inline constexpr int kVolumeStep = 15;
inline constexpr const char* kMutedSuffix = "  -  Muted";
inline constexpr const char* kUnmutedCaption = "Audio Player";

// The label widths that follow the volume and balance panels (layout units).
inline constexpr int kDurationWidthBesideVolume = 1935;
inline constexpr int kDurationWidthOverVolume = 2295;
inline constexpr int kOpenFileWidthBesideBalance = 2295;
inline constexpr int kOpenFileWidthOverBalance = 3735;

// Moves the volume bar by one step; a step past either end throws and changes nothing.
void StepVolume(AppContext& ctx, int direction);
void ToggleMute(AppContext& ctx);
// Sets the engine's speed and moves the check mark to the chosen speed item.
void ChooseSpeed(AppContext& ctx, const PlaySpeed& speed);
void ToggleVolumePanel(FrmMain& f);
void ToggleBalancePanel(FrmMain& f);

}  // namespace quavero
