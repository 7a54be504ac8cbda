#include "formats/PlaylistFile.h"

#include "core/TextFile.h"

#include <algorithm>
#include <cstring>

namespace quavero {

// One pass over the lines, each without its ends' spaces, into the list's own coding: a long
// playlist needs no copy of its text and no allocation per entry.
void PlaylistReader::take(std::string_view piece) {
    const char* d = piece.data();
    const std::size_t n = piece.size();
    std::size_t i = 0;
    // A CR LF cut between pieces is one line end: after "a\r", the LF of "\nb" is skipped, or it
    // would add an empty entry.
    if (afterCr_ && n > 0 && d[0] == '\n') i = 1;
    afterCr_ = false;
    // Returns n when the character is absent, so the smaller of two results is n only if neither
    // was found.
    auto next = [d, n](char c, std::size_t from) {
        const void* at = from < n ? std::memchr(d + from, c, n - from) : nullptr;
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - d) : n;
    };
    std::size_t lf = next('\n', i), cr = next('\r', i);
    while (i < n) {
        // Each position is searched again only once it has been passed, so a file with LF ends
        // alone is scanned for CR once, not once per line.
        if (lf < i) lf = next('\n', i);
        if (cr < i) cr = next('\r', i);
        const std::size_t end = std::min(lf, cr);
        if (end == n) {
            carry_.append(d + i, n - i);
            return;
        }
        if (carry_.empty()) {
            keep(std::string_view(d + i, end - i));
        } else {
            carry_.append(d + i, end - i);
            keep(carry_);
            carry_.clear();
        }
        if (d[end] == '\r' && end + 1 == n) afterCr_ = true;
        i = end + (d[end] == '\r' && end + 1 < n && d[end + 1] == '\n' ? 2 : 1);
    }
}

void PlaylistReader::keep(std::string_view line) {
    std::size_t b = 0, e = line.size();
    while (b < e && line[b] == ' ') ++b;
    while (e > b && line[e - 1] == ' ') --e;
    // A line of spaces alone is stored as an empty row, not dropped.
    rows_.push_back(line.substr(b, e - b));
}

TextRows PlaylistReader::finish() {
    // An empty carry_ means the bytes ended at a line end, so no extra empty entry is added.
    if (!carry_.empty()) keep(carry_);
    carry_.clear();
    carry_.shrink_to_fit();
    rows_.shrink_to_fit();
    return std::move(rows_);
}

TextRows ParsePlaylist(std::string_view bytes) {
    PlaylistReader reader;
    reader.take(bytes);
    return reader.finish();
}

std::size_t PlaylistFileSize(const TextRows& entries) {
    return entries.textSize() + 2 * entries.size();
}

std::string PlaylistBytes(const TextRows& entries) {
    std::string out;
    out.reserve(PlaylistFileSize(entries));
    for (const std::string& e : entries) {
        out += e;
        out += "\r\n";
    }
    return out;
}

bool FitsOnOneLine(std::string_view path) {
    // Two scans for one byte each: a list of a million paths is checked in a few ms.
    return path.find('\n') == std::string_view::npos && path.find('\r') == std::string_view::npos;
}

}  // namespace quavero
