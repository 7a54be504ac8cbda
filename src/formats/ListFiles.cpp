/*
 * Turns the bytes of a playlist file into entries that keep their line numbers, and takes file
 * addresses apart into local paths. The format is chosen from the name's extension; the M3U and
 * PLS parsers then share one line splitter, while XSPF goes to its own parser. M3U and PLS entries
 * are views into the caller's bytes, so those bytes must stay alive as long as the entries. The
 * address helpers work separately from the parsers and share no state with them.
 */
#include "formats/ListFiles.h"

#include "formats/XspfFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quavero {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Folds ASCII letters only and ignores the locale, so the bytes of a UTF-8 character pass through
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

std::string_view Trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Calls each(line, number) for every line: CR LF, a lone CR and a lone LF each end one; the
// last counts without an end.
template <typename Each>
void ForEachLine(std::string_view bytes, Each each) {
    // substr shortens its count to what is there, so a text of fewer than three bytes just fails
    // to match.
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        bytes.remove_prefix(kByteOrderMark.size());
    std::size_t number = 0;
    while (!bytes.empty()) {
        const char* d = bytes.data();
        const void* lf = std::memchr(d, '\n', bytes.size());
        std::size_t end =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - d) : bytes.size();
        // The CR is looked for only before the LF, so the earlier of the two ends the line. In
        // "a\r\nb" the LF is at 2 and the CR at 1: the line is "a", and the next starts at 3.
        if (const void* cr = std::memchr(d, '\r', end))
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - d);
        each(bytes.substr(0, end), ++number);
        std::size_t next = end;
        // Without a line end, next equals the size and the loop stops. A line end that closes the
        // text leaves nothing behind it, so no empty line is reported after it.
        if (next < bytes.size())
            next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2
                                                                                              : 1;
        bytes.remove_prefix(next);
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<ListFormat> ListFormatOf(std::string_view path) {
    // Only the part after the last slash counts: a folder named "a.pls" does not make the file
    // "a.pls/b" a list.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (EndsWithIgnoringCase(name, ".m3u") || EndsWithIgnoringCase(name, ".m3u8"))
        return ListFormat::M3u;
    if (EndsWithIgnoringCase(name, ".pls")) return ListFormat::Pls;
    if (EndsWithIgnoringCase(name, ".xspf")) return ListFormat::Xspf;
    return std::nullopt;
}

std::vector<ListEntry> ParseM3u(std::string_view bytes) {
    std::vector<ListEntry> out;
    ForEachLine(bytes, [&out](std::string_view line, std::size_t number) {
        line = Trimmed(line);
        // The number counts skipped lines too, so it is the line's place in the file and not the
        // entry's place in the list.
        if (!line.empty() && line.front() != '#') out.push_back({line, number});
    });
    return out;
}

// An ini file: a [playlist] section first; in it, each File<N>=<location>. Other keys
// (Title<N>, Length<N>, NumberOfEntries, Version) and other sections say nothing of what to
// play; a line that is neither a section, a key with its value nor a comment is an error.
std::vector<ListEntry> ParsePls(std::string_view bytes) {
    // Collected with their numbers first, because the File keys may stand in any order in the
    // file.
    std::vector<std::pair<unsigned long, ListEntry>> numbered;
    bool started = false;
    bool inPlaylist = false;
    ForEachLine(bytes, [&](std::string_view line, std::size_t number) {
        line = Trimmed(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') return;
        if (line.front() == '[') {
            if (line.back() != ']') throw ListSyntaxError(number, "a section's name ends with ]");
            inPlaylist = EqualsIgnoringCase(line, "[playlist]");
            // Only the first section must be [playlist]. A later one of another name switches
            // reading off until the next [playlist].
            if (!started && !inPlaylist)
                throw ListSyntaxError(number, "a PLS file starts with the section [playlist]");
            started = true;
            return;
        }
        if (!started)
            throw ListSyntaxError(number, "a PLS file starts with the section [playlist]");
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            throw ListSyntaxError(number, "a line of a PLS file is a key, \"=\" and its value");
        const std::string_view key = Trimmed(line.substr(0, eq));
        // Five characters mean at least one after "file", so the digits below are never empty when
        // they reach stoul.
        if (!inPlaylist || key.size() < 5 || !EqualsIgnoringCase(key.substr(0, 4), "file")) return;
        const std::string_view digits = key.substr(4);
        // Nine digits give at most 999999999, which fits a 32-bit unsigned long, so stoul cannot
        // overflow. Such keys are skipped without an error.
        if (digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        const std::string_view value = Trimmed(line.substr(eq + 1));
        if (value.empty()) throw ListSyntaxError(number, std::string(key) + " names no file");
        numbered.push_back({std::stoul(std::string(digits)), {value, number}});
    });
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ListEntry> out;
    out.reserve(numbered.size());
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        if (i > 0 && numbered[i].first == numbered[i - 1].first)
            throw ListSyntaxError(std::max(numbered[i].second.line, numbered[i - 1].second.line),
                                  "File" + std::to_string(numbered[i].first) + " is given twice");
        out.push_back(std::move(numbered[i].second));
    }
    return out;
}

ListEntries ParseListFile(ListFormat format, std::string_view bytes) {
    switch (format) {
    case ListFormat::M3u: return {ParseM3u(bytes), {}};
    case ListFormat::Pls: return {ParsePls(bytes), {}};
    case ListFormat::Xspf: return ParseXspf(bytes);
    }
    return {};
}

bool HasUriScheme(std::string_view text) {
    if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')))
        return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return true;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // The first character outside the set settles it: "music/a:b" stops at the slash and has
        // no scheme.
        if (!ok) return false;
    }
    return false;
}

std::string PercentDecodedPath(std::string_view text) {
    // npos is the largest size_t, so min takes whichever mark comes first, or the whole text when
    // there is none. Cutting before decoding keeps an escaped %3F or %23 as part of the path.
    text = text.substr(0, std::min(text.find('?'), text.find('#')));
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be there: "%41" becomes 4 * 16 + 1 = 65, "A", while "%4" at the end
        // stays as written. A decoded byte is not looked at again, so "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<std::string> LocalPathOfFileUri(std::string_view uri) {
    if (uri.size() < 5 || !EqualsIgnoringCase(uri.substr(0, 5), "file:")) return std::nullopt;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) return std::nullopt;
        if (slash == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(slash);
    }
    // Also reached by the form without a host, "file:/a". A relative "file:a" gives nothing.
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    return PercentDecodedPath(rest);
}

}  // namespace quavero
