/*
 * Answers which files the program plays and which MIME types they have. The extensions come from
 * the first entry of the dialog filter and the types from the format table; MediaMimeTypes joins
 * the two by looking up each extension in turn.
 */
#include "context/MediaFormats.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>

namespace quavero {

namespace {

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, so the char must become unsigned
    // first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The patterns of the filter's first entry ("Description|*.a;*.b|…"), as "a", "b".
std::vector<std::string> ExtensionsOfFirstEntry(std::string_view filter) {
    const std::size_t bar = filter.find('|');
    std::string_view patterns = bar == std::string_view::npos ? filter : filter.substr(bar + 1);
    patterns = patterns.substr(0, patterns.find('|'));
    std::vector<std::string> out;
    while (!patterns.empty()) {
        const std::size_t semi = patterns.find(';');
        std::string_view one = patterns.substr(0, semi);
        if (one.rfind("*.", 0) == 0 && one.size() > 2)
            out.push_back(Lower(std::string(one.substr(2))));
        // Without the npos check, semi + 1 would wrap to 0 after the last pattern and the loop
        // would never end.
        patterns = semi == std::string_view::npos ? std::string_view() : patterns.substr(semi + 1);
    }
    return out;
}

}  // namespace

const std::vector<std::string>& MediaFileExtensions() {
    // Parsed once, on the first call; later calls return the same vector.
    static const std::vector<std::string> extensions = ExtensionsOfFirstEntry(kMediaFilter);
    return extensions;
}

bool HasMediaExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot in a folder name does not count: in "/a.b/song" the dot is at 2 and the slash at 4, so
    // there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = Lower(path.substr(dot + 1));
    const auto& known = MediaFileExtensions();
    return std::find(known.begin(), known.end(), ext) != known.end();
}

std::vector<std::string> MimeTypesOf(const std::string& extension) {
    for (const MediaTypesOfExtension& row : MediaFormatTable()) {
        if (extension != row.extension) continue;
        std::vector<std::string> types;
        std::istringstream words(row.types);
        for (std::string type; words >> type;) types.push_back(type);
        return types;
    }
    return {};
}

std::vector<std::string> MediaMimeTypes() {
    std::vector<std::string> all;
    for (const std::string& ext : MediaFileExtensions())
        for (const std::string& type : MimeTypesOf(ext))
            if (std::find(all.begin(), all.end(), type) == all.end()) all.push_back(type);
    return all;
}

}  // namespace quavero
