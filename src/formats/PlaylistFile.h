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

// The same reading over the file's bytes in pieces as they are read, so a long playlist is
// never held whole: only its rows and the line that runs across a piece's end.
class PlaylistReader {
public:
    void take(std::string_view piece);
    // The entries read so far, without a last line that may not have been read to its end.
    TextRows& entries() { return rows_; }
    // After the last piece: the entries, the last line among them.
    TextRows finish();

private:
    void keep(std::string_view line);

    TextRows rows_;
    std::string carry_;     // the start of a line that goes on in the next piece
    bool afterCr_ = false;  // the last piece ended in CR: an LF first belongs to it
};

// The size of the playlist.dat these entries make.
std::size_t PlaylistFileSize(const TextRows& entries);

// The file's bytes: every entry followed by CR LF; no entries give no bytes.
std::string PlaylistBytes(const TextRows& entries);

// Whether a path can be kept as one line of the file.
bool FitsOnOneLine(std::string_view path);

}  // namespace quavero
