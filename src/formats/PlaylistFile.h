#pragma once

#include "core/TextRows.h"

#include <string>
#include <string_view>
#include <vector>

namespace quavero {

inline constexpr const char* kPlaylistFileName = "playlist.dat";

// playlist.dat's entries: one per line (CR LF, a lone CR or a lone LF ends a line; the last
// line counts without one), each without the spaces at its ends. Commas and every other
// byte belong to the entry; an empty line is an empty entry.
TextRows ParsePlaylist(std::string_view bytes);

// The file's bytes: every entry followed by CR LF; no entries give no bytes.
std::string PlaylistBytes(const TextRows& entries);

// Whether a path can be kept as one line of the file.
bool FitsOnOneLine(std::string_view path);

}  // namespace quavero
