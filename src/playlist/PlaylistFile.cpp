/*
 * Converts between playlist text, one entry a line, and list rows, trimming spaces on the way in.
 */
#include "playlist/PlaylistFile.h"

#include "core/TextFile.h"

namespace quavero {

TextRows ParsePlaylist(std::string_view bytes) {
    const std::vector<std::string_view> lines = SplitLines(bytes);
    TextRows entries;
    entries.reserve(lines.size(), bytes.size());
    for (std::string_view line : lines) entries.push_back(TrimSpaces(line));
    entries.shrink_to_fit();
    return entries;
}

std::string PlaylistBytes(const TextRows& entries) {
    std::size_t size = 0;
    // The 2 is the CR LF after each entry, the last included: entries of 3 and 5 bytes reserve 12.
    for (std::string_view e : entries) size += e.size() + 2;
    std::string out;
    out.reserve(size);
    for (std::string_view e : entries) {
        out += e;
        out += "\r\n";
    }
    return out;
}

bool FitsOnOneLine(std::string_view path) {
    return path.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace quavero
