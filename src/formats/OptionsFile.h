#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

class UnreadFiles;

inline constexpr const char* kOptionsFileName = "options.dat";

// The three option flags, one per line of options.dat.
struct OptionFlags {
    bool autoPlay = false;
    bool askForLyrics = false;
    bool autoAdd = false;
};

// options.dat's bytes: each flag as a space, the digit, a space and CR LF.
std::string OptionsFileBytes(const OptionFlags& flags);

// Reading rules of one line. An integer item skips leading spaces and ends at a space, a
// comma or the line end; an empty item reads 0; a value beyond 16 bits fails with Overflow.
// A text item skips leading spaces and ends at a comma or the line end, without its trailing
// spaces.
std::int16_t IntegerItem(std::string_view line);
std::string TextItem(std::string_view line);

// Reads the first `count` lines of the file; fewer lines fail with "Input past end of file".
// With `unread`, a file the read refuses is remembered there, so no save replaces it unkept.
std::vector<std::string> ReadOptionLines(const std::string& path, std::size_t count,
                                         UnreadFiles* unread = nullptr);
std::vector<std::int16_t> ReadIntegerItems(const std::string& path, std::size_t count,
                                           UnreadFiles* unread = nullptr);

// Reads the first `count` lines as integers one after another and hands each to `take`
// (line index, value) before reading the next, so the values before a missing or
// overflowing line have been taken when it throws.
void ReadIntegerItemsEach(const std::string& path, std::size_t count,
                          const std::function<void(std::size_t, std::int16_t)>& take,
                          UnreadFiles* unread = nullptr);

// Replaces options.dat whole (a failed write leaves the old file).
// With `unread`, a file there that a read refused is kept aside first.
void WriteOptionsFile(const std::string& path, const OptionFlags& flags,
                      UnreadFiles* unread = nullptr);

}  // namespace quavero
