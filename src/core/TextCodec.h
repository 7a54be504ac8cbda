#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quavero {

// How a text file's bytes stand for characters. The program's texts are UTF-8 in memory.
enum class TextEncoding {
    Utf8,
    // The Windows Western code page of older text files; its five unused codes (81, 8D, 8F,
    // 90, 9D) stand for the control characters of the same numbers, so every byte has a
    // character and every such file comes back byte for byte.
    Windows1252,
};

struct DecodedText {
    std::string text;  // UTF-8
    TextEncoding encoding;
};

// A file that is UTF-8 throughout is UTF-8; any other is read as Windows-1252, every byte.
DecodedText DecodeTextFile(std::string_view bytes);

// The UTF-8 text in the encoding; nothing when a character has no code there.
std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding);

// The length of the valid UTF-8 sequence at i, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

}  // namespace quavero
