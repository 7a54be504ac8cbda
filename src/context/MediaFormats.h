#pragma once

#include <string>
#include <vector>

namespace quavero {

// The formats the program plays are listed once, in MediaFormats.table beside this file; the
// build makes the filter and the table below from it, as it makes the desktop entry's and the
// AppStream file's MIME types.

// The media dialog's filter. The first entry, the one the dialog starts with, shows every
// format the program plays at once; the classic five entries follow unchanged, then the
// formats added since.
extern const char* const kMediaFilter;

// An extension (lower case, no dot) and the MIME types of its files, separated by spaces.
struct MediaTypesOfExtension {
    const char* extension;
    const char* types;
};
const std::vector<MediaTypesOfExtension>& MediaFormatTable();

// The extensions of the files the program plays, lower case without the dot, taken from the
// media dialog's first entry (every format at once) so that the dialog and the checks of files
// from outside always agree.
const std::vector<std::string>& MediaFileExtensions();

// Whether the name ends in one of those extensions (in any letter case).
bool HasMediaExtension(const std::string& path);

// The media types of the files the program plays, each once, for the desktop to offer it as
// their player.
std::vector<std::string> MediaMimeTypes();
// Those of one extension (lower case, no dot); none for an unknown one.
std::vector<std::string> MimeTypesOf(const std::string& extension);

}  // namespace quavero
