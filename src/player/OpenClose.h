#pragma once

#include "context/AppContext.h"

namespace quavero {

// Loads a file into the engine (from the media dialog, or the path the playlist put into
// CommonDialog1 when OpenFromPlaylist is set), shows it and gives the transport its look.
void OpenMediaFile(AppContext& ctx);

// Opens a path given from outside the window (command line, another start, a drop) as the
// media dialog would have given it: auto-start, auto-add and the lyrics question included.
void OpenGivenMediaFile(AppContext& ctx, const std::string& path);

// Unloads the open file after a confirmation and returns the window to its no-file state.
void CloseMediaFile(AppContext& ctx);

// The three labels' texts while no file is open.
void ShowNoFileLabels(FrmMain& f);

}  // namespace quavero
