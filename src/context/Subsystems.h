#pragma once

#include "context/AppContext.h"

#include <memory>

namespace quavero {

// Each subsystem wires its own handlers onto the windows and fills in its links.
std::unique_ptr<Subsystem> MakePlayer(AppContext& ctx);           // open, close, transport
std::unique_ptr<Subsystem> MakePositionDisplay(AppContext& ctx);  // position, end of track
std::unique_ptr<Subsystem> MakeSoundControls(AppContext& ctx);    // volume, balance, speed
std::unique_ptr<Subsystem> MakeMessageCommands(AppContext& ctx);  // print info, help
std::unique_ptr<Subsystem> MakePlaylist(AppContext& ctx);
std::unique_ptr<Subsystem> MakeOptions(AppContext& ctx);
std::unique_ptr<Subsystem> MakeLyrics(AppContext& ctx);
std::unique_ptr<Subsystem> MakeAppearance(AppContext& ctx);

}  // namespace quavero
