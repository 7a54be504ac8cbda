#pragma once

#include <string>

namespace quavero {

// A lyrics file's text rebuilt line by line: every line (ended by CR LF, a lone CR, a lone
// LF or the end of the file) followed by CR LF. Bytes within a line are kept as they are.
// Throws AppError when the file cannot be read.
std::string ReadLyricsFile(const std::string& path);

// Replaces the file with the text and one CR LF. The old file stays whole until the new one
// is complete. Throws AppError when it cannot be written.
void WriteLyricsFile(const std::string& path, const std::string& text);

}  // namespace quavero
