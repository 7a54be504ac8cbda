#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

// The playlist files of other players that the program takes from outside: M3U (plain or
// extended; .m3u8 is the same in UTF-8), PLS and XSPF. Their entries are paths or addresses
// as the file writes them; what they name is decided by the caller.
enum class ListFormat { M3u, Pls, Xspf };

// The format a name's extension says: .m3u, .m3u8, .pls or .xspf, in any letter case.
std::optional<ListFormat> ListFormatOf(std::string_view path);

// One entry as the file gives it and the line it is on (counted from 1).
struct ListEntry {
    std::string_view location;
    std::size_t line = 0;
};

// A file's entries: views of its bytes, which must outlive them, or of `decoded` where the
// file's own escapes (XML's references) made the text another. No allocation per entry: a
// list may have a million.
struct ListEntries {
    std::vector<ListEntry> entries;
    // Moved whole, a deque keeps its strings where they are.
    std::deque<std::string> decoded;
};

// A file that breaks the rules of its format: what and on which line.
class ListSyntaxError : public std::runtime_error {
public:
    ListSyntaxError(std::size_t line, const std::string& what) :
        std::runtime_error(what), line_(line) {}
    std::size_t line() const { return line_; }

private:
    std::size_t line_;
};

// The entries in the file's order. M3U: every line that is neither empty nor a # line, its
// bytes as they are (a UTF-8 byte-order mark first is skipped), never an error. PLS: the
// values of File1, File2 … of the [playlist] section, in the order of their numbers. XSPF:
// the text of each track's location, its entities and character references decoded (see
// XspfFile.h). Throws ListSyntaxError.
ListEntries ParseListFile(ListFormat format, std::string_view bytes);

// The entries of an M3U and of a PLS file (ParseListFile for those formats), views of the
// bytes.
std::vector<ListEntry> ParseM3u(std::string_view bytes);
std::vector<ListEntry> ParsePls(std::string_view bytes);

// Whether the text starts with an address's scheme ("http:", "file:"): a letter, then
// letters, digits, "+", "-" or ".", then a colon.
bool HasUriScheme(std::string_view text);

// The local path that a file: address names, byte for byte: each %XX escape stands for one
// byte, which need not be UTF-8. Nothing for another scheme or a file on another host than
// this one (none, or "localhost"). What follows a "?" or "#" is no part of the path.
std::optional<std::string> LocalPathOfFileUri(std::string_view uri);

// An address's path part with its escapes decoded to bytes (a "%" that starts no escape
// stays), without what follows a "?" or "#".
std::string PercentDecodedPath(std::string_view text);

}  // namespace quavero
