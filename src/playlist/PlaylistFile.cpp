#include "playlist/PlaylistFile.h"

#include "core/TextFile.h"

namespace quavero {

std::vector<std::string> ParsePlaylist(std::string_view bytes) {
    const std::vector<std::string_view> lines = SplitLines(bytes);
    std::vector<std::string> entries;
    entries.reserve(lines.size());
    for (std::string_view line : lines) entries.emplace_back(TrimSpaces(line));
    return entries;
}

std::string PlaylistBytes(const std::vector<std::string>& entries) {
    std::size_t size = 0;
    for (const std::string& e : entries) size += e.size() + 2;
    std::string out;
    out.reserve(size);
    for (const std::string& e : entries) {
        out += e;
        out += "\r\n";
    }
    return out;
}

bool FitsOnOneLine(std::string_view path) {
    return path.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace quavero
