/*
 * Builds a web search address from a song name, percent-encoding the name so that it stays a
 * single query value.
 */
#include "lyrics/LyricsSearch.h"

namespace quavero {

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Bytes from 0x80 up may be negative as char; unsigned keeps c >> 4 within 0 to 15, so
        // 0xC3 becomes %C3.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string LyricsSearchAddress(std::string_view endpoint, std::string_view song) {
    std::string query(song);
    // Added before encoding, so "A&B" ends up as A%26B%20lyrics.
    query += " lyrics";
    std::string address(endpoint);
    address += "/search?hl=en&lr=&ie=UTF-8&q=";
    address += PercentEncode(query);
    return address;
}

}  // namespace quavero
