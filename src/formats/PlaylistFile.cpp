#include "formats/PlaylistFile.h"

#include "core/TextFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quavero {

TextRows ParsePlaylist(std::string_view bytes) { return ParsePlaylist(std::string(bytes)); }

// One pass that moves each line, without its ends' spaces, down over the line breaks before
// it: a long playlist needs no second copy of its text and no allocation per entry.
TextRows ParsePlaylist(std::string&& bytes) {
    char* d = bytes.data();
    const std::size_t n = bytes.size();
    if (n > UINT32_MAX) throw std::length_error("playlist too long");
    auto next = [d, n](char c, std::size_t from) {
        const void* at = from < n ? std::memchr(d + from, c, n - from) : nullptr;
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - d) : n;
    };
    std::vector<std::uint32_t> ends;
    ends.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    std::size_t out = 0;
    auto keep = [&](std::size_t b, std::size_t e) {
        while (b < e && d[b] == ' ') ++b;
        while (e > b && d[e - 1] == ' ') --e;
        std::memmove(d + out, d + b, e - b);
        out += e - b;
        ends.push_back(static_cast<std::uint32_t>(out));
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
    bytes.resize(out);
    return TextRows(std::move(bytes), std::move(ends));
}

std::string PlaylistBytes(const TextRows& entries) {
    std::size_t size = 0;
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
