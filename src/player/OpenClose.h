#pragma once

#include "app/AppContext.h"

namespace quavero {

// Loads a file into the engine (from the media dialog, or the path the playlist put into
// CommonDialog1 when OpenFromPlaylist is set), shows it and gives the transport its look.
void OpenMediaFile(AppContext& ctx);
// The same with the dialog's answer given from outside (a path the user chose elsewhere):
// no dialog is shown, and the open goes on as after the dialog.
void OpenMediaFile(AppContext& ctx, const std::string* chosen);

// Unloads the open file after a confirmation and returns the window to its no-file state.
void CloseMediaFile(AppContext& ctx);

// The three labels' texts while no file is open.
void ShowNoFileLabels(FrmMain& f);

}  // namespace quavero
