#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

// Whether any of the paths from `from` on is a playlist file (.m3u, .m3u8, .pls, .xspf).
bool NamesListFile(const std::vector<std::string>& paths, std::size_t from = 0);

// The files of a request with its playlist files read: views of the request's own paths and
// of what is kept here, the lists' bytes and the paths made of their entries. A list may
// name a million files; they cost a few blocks, not an allocation each.
struct ExpandedFiles {
    std::vector<std::string_view> paths;
    std::deque<std::string> kept;
    std::deque<std::deque<std::string>> decoded;
};

// The paths from `from` on, each playlist file among them replaced by the files it names, in
// its order: a relative entry is taken from the playlist file's folder, a file:// address is
// decoded to the bytes it escapes. Entries that are no local file (http:// …) and entries
// that are playlist files themselves (never followed, so a list that names itself ends
// there) are left out, and `say` is told how many, one line for each list. Throws AppError
// for a list that cannot be read or breaks its format (naming the file and the line) and for
// an entry that no system call takes (error 52, with the list and the line): then nothing of
// the request is to be opened or added. The paths stay valid while `paths` lives.
ExpandedFiles ExpandListFiles(const std::vector<std::string>& paths, std::size_t from,
                              const std::function<void(const std::string&)>& say);

}  // namespace quavero
