#pragma once

#include "context/AppContext.h"

#include <string>
#include <vector>

namespace quavero {

// The files that the end of the track playing (current) and the ends after it will play, by
// the end's own rule (PositionRules.h NextAtEndOfTrack), as the window stands now; an advance
// selects the entry it plays. At most `count`; an empty entry ends them (its open fails).
// While Repeat is ticked, the current file alone: that end plays it once more.
std::vector<std::string> NextFilesAtEnd(const FrmMain& f, const std::string& current, int count);

// Names them to the engine so that they join without a gap; kept current as the list, its
// selection, Repeat and the open file change, and named before each open's load.
void NameNextFiles(AppContext& ctx, const std::string& current);

}  // namespace quavero
