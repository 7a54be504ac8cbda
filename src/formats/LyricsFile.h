#pragma once

#include "core/TextCodec.h"

#include <string>

namespace quavero {

class UnreadFiles;

// A lyrics file's text rebuilt line by line: every line (ended by CR LF, a lone CR, a lone
// LF or the end of the file) followed by CR LF. The text is UTF-8: a file that is not UTF-8
// throughout is read as Windows-1252, and `encoding` (when given) learns which it was.
// Throws AppError when the file cannot be read; with `unread`, such a file is remembered
// there, so no save replaces it unkept.
std::string ReadLyricsFile(const std::string& path, TextEncoding* encoding = nullptr,
                           UnreadFiles* unread = nullptr);

// Replaces the file with the text and one CR LF, in the encoding the lyrics were read in.
// A text with a character that Windows-1252 has no code for is written as UTF-8 instead, so
// nothing the user typed is lost; returns the encoding written. The file keeps its identity
// (see WriteFileAtomically); with `unread`, a file there that a read refused is kept aside
// first. Throws AppError when it cannot be written.
TextEncoding WriteLyricsFile(const std::string& path, const std::string& text,
                             TextEncoding encoding = TextEncoding::Utf8,
                             UnreadFiles* unread = nullptr);

}  // namespace quavero
