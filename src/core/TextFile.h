#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quavero {

bool FileExists(const std::string& path);

// The whole file's bytes; throws AppError for a file that cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

// Replaces the file with these bytes so that a crash, a kill or a full disk leaves either
// the old file whole or the new one: write beside, flush to disk, rename over. An existing
// file keeps its permissions; a symbolic link is written at its target. Throws AppError.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Splits text into lines: CR LF, a lone CR and a lone LF each end a line; the last line
// counts without a line end; an empty input has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text without the spaces at its start and end.
std::string_view TrimSpaces(std::string_view text);

}  // namespace quavero
