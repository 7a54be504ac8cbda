#pragma once

#include "context/AppContext.h"

#include <string>

namespace quavero {

// The transport looks and operations. Pictures load in the order Play, Pause, Stop, each
// right after its button's enabled state changes.
void ApplyNoFileLook(AppContext& ctx);
void ApplyReadyLook(AppContext& ctx);
void ApplyPlayingLook(AppContext& ctx);

void PlayTrack(AppContext& ctx);
void PauseTrack(AppContext& ctx);
void StopTrack(AppContext& ctx);
void ToggleRepeat(AppContext& ctx);
// The engine's PlayStateChange: when it reports stopped, the picture buttons take the ready
// look and Repeat is disabled, unless the pictures show the ready look already.
void OnEngineStateChange(AppContext& ctx);

// Sets a picture button's enabled state and loads the matching picture.
void SetTransportButton(AppContext& ctx, ImageBox& box, const std::string& button, bool enabled);

}  // namespace quavero
