#pragma once

#include "context/AppContext.h"

namespace quavero {

// The main window's Load: button style, centring, auto-start from options.dat (creating it
// when missing), then the playlist. A failure in the first steps is reported and does not
// keep the playlist from loading, so a later save cannot overwrite the user's list.
void RunStartup(AppContext& ctx);

// Centres the main window on the screen, each half in single precision.
void CentreMainWindow(AppContext& ctx);

// File > Exit: asks, then ends the program at once.
void ExitCommand(AppContext& ctx);

}  // namespace quavero
