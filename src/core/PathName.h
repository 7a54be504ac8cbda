#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

namespace quavero {

// The system's limits on a path: PATH_MAX counts the closing NUL, so a path has at most
// 4095 bytes; each name between slashes at most NAME_MAX bytes.
inline constexpr std::size_t kPathMaxBytes = PATH_MAX;
inline constexpr std::size_t kNameMaxBytes = NAME_MAX;

// The most of one text a label or a list row shows: more than any path the system takes
// together with its label's words, so every path that can be opened shows whole.
inline constexpr std::size_t kShownTextBytes = 8192;

// Refuses at once, with error 52 ("Bad file name or number"), a path that no system call
// could take as it is: an empty one, one holding a NUL byte (the call would see only the part
// before it, another file), longer than kPathMaxBytes - 1 bytes, or with a name longer than
// kNameMaxBytes. Any other bytes are a name the system allows, UTF-8 or not.
void CheckPathName(std::string_view path);

// At most `most` bytes of text, cut before a UTF-8 sequence and followed by "…" when cut.
std::string BoundedText(std::string_view text, std::size_t most);

}  // namespace quavero
