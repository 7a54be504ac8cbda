#include "app/ListFileRequests.h"

#include "core/AppError.h"
#include "core/FileLimits.h"
#include "core/PathName.h"
#include "core/TextFile.h"
#include "formats/ListFiles.h"

#include <cstdio>
#include <filesystem>

namespace quavero {

namespace {

// Whether a path holds "." or ".." names, doubled slashes or a slash at its end: most
// entries do not, and a million are cleaned only where they need it.
bool NeedsCleaning(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') return true;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (path[i] != '/') continue;
        if (path[i + 1] == '/') return true;
        if (path[i + 1] != '.') continue;
        std::size_t end = i + 2;
        if (end < path.size() && path[end] == '.') ++end;
        if (end == path.size() || path[end] == '/') return true;
    }
    return false;
}

std::string AtLine(const std::string& list, std::size_t line) {
    return list + ", line " + std::to_string(line);
}

// A name in a line of standard error: a byte that is no text (an escape to the terminal)
// as \xNN.
std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7f) {
            out += c;
            continue;
        }
        char hex[5];
        std::snprintf(hex, sizeof(hex), "\\x%02x", b);
        out += hex;
    }
    return out;
}

std::string Entries(std::size_t n) { return n == 1 ? "1 entry" : std::to_string(n) + " entries"; }

// What one list adds, and what it leaves out.
class ListExpansion {
public:
    ListExpansion(const std::string& list, ExpandedFiles& out) :
        list_(list), folder_(std::filesystem::path(list).parent_path().string()), out_(out) {}

    void take(ListFormat format, const std::function<void(const std::string&)>& say) {
        const std::string& bytes = out_.kept.emplace_back(ReadWholeFile(list_, kListFileLimit));
        ListEntries parsed;
        try {
            parsed = ParseListFile(format, bytes);
        } catch (const ListSyntaxError& e) {
            throw AppError(kOwnSource, runtime_error_number::kInvalidFileFormat,
                           "Invalid file format: " + AtLine(list_, e.line()) + ": " + e.what() +
                                   ". Nothing of it was added.");
        }
        // A path made of an entry is never longer than the folder, a slash and the entry, so
        // the paths made fit in one block, reserved once: it never moves.
        std::size_t most = 0;
        for (const ListEntry& entry : parsed.entries)
            most += folder_.size() + 1 + entry.location.size();
        made_ = &out_.kept.emplace_back();
        made_->reserve(most);
        out_.paths.reserve(out_.paths.size() + parsed.entries.size());
        for (const ListEntry& entry : parsed.entries) add(format, entry);
        out_.decoded.push_back(std::move(parsed.decoded));
        if (addresses_ > 0)
            say(Printable(list_) + ": " + Entries(addresses_) +
                " left out, naming no local file (the first, line " + std::to_string(addressLine_) +
                ": " + Printable(firstAddress_) + ")");
        if (lists_ > 0)
            say(Printable(list_) + ": " + Entries(lists_) +
                " left out, naming a playlist file, whose entries are not followed (the first, "
                "line " +
                std::to_string(listLine_) + ")");
    }

private:
    void add(ListFormat format, const ListEntry& entry) {
        const std::string_view location = entry.location;
        std::string decoded;  // the path, where the location's escapes made it another
        std::string_view path = location;
        // A name such as "live: take 2.mp3" that is there is a file, as on the command line.
        // XSPF names its files only by addresses, relative ones too.
        if (HasUriScheme(location) &&
            (format == ListFormat::Xspf || !FileExists(folder_ + "/" + std::string(location)))) {
            std::optional<std::string> local = LocalPathOfFileUri(location);
            if (!local) {
                if (addresses_++ == 0) {
                    firstAddress_ = location.substr(0, 200);
                    addressLine_ = entry.line;
                }
                return;
            }
            decoded = std::move(*local);
            path = decoded;
        } else if (format == ListFormat::Xspf) {
            decoded = PercentDecodedPath(location);
            path = decoded;
        }
        path = madeAbsolute(path, !decoded.empty());
        if (ListFormatOf(path)) {
            if (lists_++ == 0) listLine_ = entry.line;
            return;
        }
        try {
            CheckPathName(path);
        } catch (const AppError& e) {
            throw AppError(e.source(), e.number(),
                           e.description() + "\r\n(" + AtLine(list_, entry.line) +
                                   "; nothing of it was added)");
        }
        out_.paths.push_back(path);
    }

    // The path from the list's folder, cleaned, as the command line makes its paths: "." and
    // ".." resolved by their names alone. A view of the list's bytes where they are the path
    // already, else of the paths made.
    std::string_view madeAbsolute(std::string_view path, bool temporary) {
        const bool relative = path.empty() || path.front() != '/';
        if (!relative && !temporary && !NeedsCleaning(path)) return path;
        std::string whole = relative ? folder_ + "/" + std::string(path) : std::string(path);
        if (NeedsCleaning(whole)) {
            whole = std::filesystem::path(whole).lexically_normal().string();
            while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
        }
        if (made_->size() + whole.size() > made_->capacity())
            return out_.kept.emplace_back(std::move(whole));  // never: the block holds them all
        made_->append(whole);
        return std::string_view(*made_).substr(made_->size() - whole.size());
    }

    const std::string& list_;
    std::string folder_;
    ExpandedFiles& out_;
    std::string* made_ = nullptr;
    std::size_t addresses_ = 0;
    std::size_t addressLine_ = 0;
    std::string firstAddress_;
    std::size_t lists_ = 0;
    std::size_t listLine_ = 0;
};

}  // namespace

bool NamesListFile(const std::vector<std::string>& paths, std::size_t from) {
    for (std::size_t i = from; i < paths.size(); ++i)
        if (ListFormatOf(paths[i])) return true;
    return false;
}

ExpandedFiles ExpandListFiles(const std::vector<std::string>& paths, std::size_t from,
                              const std::function<void(const std::string&)>& say) {
    ExpandedFiles out;
    for (std::size_t i = from; i < paths.size(); ++i) {
        if (const std::optional<ListFormat> format = ListFormatOf(paths[i]))
            ListExpansion(paths[i], out).take(*format, say);
        else out.paths.push_back(paths[i]);
    }
    return out;
}

}  // namespace quavero
