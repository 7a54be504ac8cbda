#include "formats/PlaylistFile.h"

#include "core/TextFile.h"

#include <algorithm>
#include <cstring>

namespace quavero {

// One pass over the file's lines, each without its ends' spaces, into the list's own
// coding: a long playlist needs no copy of its text and no allocation per entry.
TextRows ParsePlaylist(std::string_view bytes) {
    const char* d = bytes.data();
    const std::size_t n = bytes.size();
    auto next = [d, n](char c, std::size_t from) {
        const void* at = from < n ? std::memchr(d + from, c, n - from) : nullptr;
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - d) : n;
    };
    TextRows rows;
    auto keep = [&](std::size_t b, std::size_t e) {
        while (b < e && d[b] == ' ') ++b;
        while (e > b && d[e - 1] == ' ') --e;
        rows.push_back(std::string_view(d + b, e - b));
    };
    std::size_t lf = next('\n', 0), cr = next('\r', 0);
    for (std::size_t i = 0; i < n;) {
        if (lf < i) lf = next('\n', i);
        if (cr < i) cr = next('\r', i);
        const std::size_t end = std::min(lf, cr);
        keep(i, end);
        if (end == n) break;
        i = end + (d[end] == '\r' && end + 1 < n && d[end + 1] == '\n' ? 2 : 1);
    }
    rows.shrink_to_fit();
    return rows;
}

std::string PlaylistBytes(const TextRows& entries) {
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
