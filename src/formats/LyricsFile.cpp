/*
 * Turns the bytes of a lyrics file into text with uniform CR LF line ends, and encodes such text
 * back into a file. The encoding found by the read is passed to the write, so a file keeps its
 * encoding as long as its characters allow it.
 */
#include "formats/LyricsFile.h"

#include "core/AppError.h"
#include "core/FileLimits.h"
#include "core/TextFile.h"
#include "core/UnreadFiles.h"

#include <cerrno>

namespace quavero {

std::string ReadLyricsFile(const std::string& path, TextEncoding* encoding, UnreadFiles* unread) {
    DecodedText decoded = DecodeTextFile(unread ? unread->read(path, kLyricsFileLimit)
                                                : ReadWholeFile(path, kLyricsFileLimit));
    if (encoding) *encoding = decoded.encoding;
    const std::string& bytes = decoded.text;
    std::string text;
    // A guess that spares most reallocations: a sixteenth extra for lone line ends that grow to
    // two bytes, and 2 for a last line without one.
    text.reserve(bytes.size() + bytes.size() / 16 + 2);
    for (std::string_view line : SplitLines(bytes)) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

TextEncoding WriteLyricsFile(const std::string& path, const std::string& text,
                             TextEncoding encoding, UnreadFiles* unread) {
    if (path.empty()) throw FileSystemError(ENOENT, path);
    if (unread) unread->keepBeforeSaving(path);
    std::optional<std::string> bytes = EncodeText(text, encoding);
    if (!bytes) {
        // The parameter itself is changed, so the return value reports the fallback to the caller.
        encoding = TextEncoding::Utf8;
        bytes = text;
    }
    bytes->append("\r\n");
    WriteFileAtomically(path, *bytes);
    return encoding;
}

}  // namespace quavero
