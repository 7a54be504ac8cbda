/*
 * Reads lyrics into text whose lines all end in CR LF, and writes text back by replacing the file,
 * with no conversion of encoding in either direction.
 */
#include "lyrics/LyricsFile.h"

#include "core/AppError.h"
#include "core/TextFile.h"

#include <cerrno>

namespace quavero {

std::string ReadLyricsFile(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16 + 2);
    for (std::string_view line : SplitLines(bytes)) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

void WriteLyricsFile(const std::string& path, const std::string& text) {
    // Refused before any bytes are built or written.
    if (path.empty()) throw FileSystemError(ENOENT, path);
    std::string bytes;
    bytes.reserve(text.size() + 2);
    bytes.append(text).append("\r\n");
    WriteFileAtomically(path, bytes);
}

}  // namespace quavero
