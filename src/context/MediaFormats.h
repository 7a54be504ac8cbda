#pragma once

#include <string>
#include <vector>

namespace quavero {

// The extensions of the files the program plays, lower case without the dot, taken from the
// media dialog's first entry (every format at once) so that the dialog and the checks of files
// from outside always agree.
const std::vector<std::string>& MediaFileExtensions();

// Whether the name ends in one of those extensions (in any letter case).
bool HasMediaExtension(const std::string& path);

}  // namespace quavero
