#include "core/ShownText.h"

namespace quavero {

namespace {

constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";

// The length of the line break (CR LF, CR, LF or U+2029) that starts at i, or 0.
std::size_t BreakAt(std::string_view t, std::size_t i) {
    if (t[i] == '\r') return i + 1 < t.size() && t[i + 1] == '\n' ? 2 : 1;
    if (t[i] == '\n') return 1;
    if (t.substr(i, 3) == kParagraphSeparator) return 3;
    return 0;
}

// The length of the line break that ends at e (exclusive), or 0.
std::size_t BreakEndingAt(std::string_view t, std::size_t e) {
    const char c = t[e - 1];
    if (c == '\n') return e >= 2 && t[e - 2] == '\r' ? 2 : 1;
    if (c == '\r') return 1;
    if (e >= 3 && t.substr(e - 3, 3) == kParagraphSeparator) return 3;
    return 0;
}

}  // namespace

std::string ShownText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string MergeShownEdit(std::string_view before, std::string_view shown) {
    // The untouched start: equal characters, or a line break on both sides.
    std::size_t b = 0, s = 0;
    while (b < before.size() && s < shown.size()) {
        const std::size_t lb = BreakAt(before, b), ls = BreakAt(shown, s);
        if (lb > 0 && ls > 0) {
            b += lb;
            s += ls;
        } else if (lb == 0 && ls == 0 && before[b] == shown[s]) {
            ++b;
            ++s;
        } else {
            break;
        }
    }
    // The untouched end, not reaching into the start.
    std::size_t be = before.size(), se = shown.size();
    while (be > b && se > s) {
        const std::size_t lb = BreakEndingAt(before, be), ls = BreakEndingAt(shown, se);
        if (lb > 0 && ls > 0 && be - lb >= b && se - ls >= s) {
            be -= lb;
            se -= ls;
        } else if (lb == 0 && ls == 0 && before[be - 1] == shown[se - 1]) {
            --be;
            --se;
        } else {
            break;
        }
    }
    std::string out;
    out.reserve(b + (se - s) + (before.size() - be) + 16);
    out.append(before.substr(0, b));
    for (std::size_t i = s; i < se;) {
        // A typed line break is CR LF, also the line separator that Shift+Enter makes.
        const std::size_t ls = shown.substr(i, 3) == kLineSeparator ? 3 : BreakAt(shown, i);
        if (ls > 0) {
            out.append("\r\n");
            i += ls;
        } else {
            out += shown[i++];
        }
    }
    out.append(before.substr(be));
    return out;
}

}  // namespace quavero
