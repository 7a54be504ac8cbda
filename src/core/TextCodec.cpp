/*
 * Converts file bytes to UTF-8 and back, using one table for both directions. DecodeTextFile tests
 * the whole input with Utf8SequenceLength and falls back to Windows-1252 at the first invalid
 * sequence. The encoding it returns is what EncodeText needs to write the text in its former form.
 */
#include "core/TextCodec.h"

#include <array>

namespace quavero {

namespace {

// Windows-1252 codes 80 to 9F; the other bytes are the code points of the same number.
constexpr char16_t kWindows1252From80[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Three bytes are enough, as the table's highest code point is U+2122. Byte 80 becomes U+20AC,
// written E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Here n must be a nonzero result of Utf8SequenceLength for the same i, because nothing is
// validated again.
char32_t CodePointAt(std::string_view t, std::size_t i, std::size_t n) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]) & 0x3Fu; };
    const unsigned char c = static_cast<unsigned char>(t[i]);
    switch (n) {
    case 1: return c;
    case 2: return (char32_t(c & 0x1F) << 6) | b(1);
    case 3: return (char32_t(c & 0x0F) << 12) | (char32_t(b(1)) << 6) | b(2);
    default:
        return (char32_t(c & 0x07) << 18) | (char32_t(b(1)) << 12) | (char32_t(b(2)) << 6) | b(3);
    }
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view t, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned c = at(i);
    if (c < 0x80) return 1;
    // C0 and C1 could only start overlong forms, and F5 upward would pass U+10FFFF.
    const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
    if (n == 0 || i + n > t.size()) return 0;
    // The second byte's range is narrower after four lead bytes: E0 and F0 would otherwise allow
    // overlong forms, ED surrogates, and F4 values above U+10FFFF.
    const unsigned lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

DecodedText DecodeTextFile(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t n = Utf8SequenceLength(bytes, i);
        if (n == 0) break;
        i += n;
    }
    // Empty and pure ASCII input also end up here, as UTF-8.
    if (i == bytes.size()) return {std::string(bytes), TextEncoding::Utf8};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252From80[b - 0x80] : char32_t(b));
    }
    return {std::move(out), TextEncoding::Windows1252};
}

std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding) {
    // UTF-8 text is copied as it is, without a validity check; the other branch gives nothing on
    // an invalid sequence.
    if (encoding == TextEncoding::Utf8) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = Utf8SequenceLength(utf8, i);
        if (n == 0) return std::nullopt;
        const char32_t c = CodePointAt(utf8, i, n);
        i += n;
        // These code points equal their byte. Those from 80 to 9F must go through the table:
        // U+0081 is found there, but U+0085 is not, since byte 85 stands for U+2026.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        int code = -1;
        for (int k = 0; k < 32; ++k)
            if (kWindows1252From80[k] == c) code = 0x80 + k;
        if (code < 0) return std::nullopt;
        out += static_cast<char>(code);
    }
    return out;
}

}  // namespace quavero
