/*
 * Reads and writes small files that hold one value per line. Reading goes through
 * ReadOptionsBytes, which picks the plain or the remembering read; the result is split into lines
 * and, for integers, each line passes through IntegerItem. The readers differ in when they fail:
 * ReadOptionLines and ReadIntegerItems deliver everything or throw, while ReadIntegerItemsEach
 * delivers values up to the bad line. Writing builds all the bytes first and then replaces the
 * file in one step.
 */
#include "formats/OptionsFile.h"

#include "core/AppError.h"
#include "core/FileLimits.h"
#include "core/TextFile.h"
#include "core/UnreadFiles.h"

#include <cctype>

namespace quavero {

std::string OptionsFileBytes(const OptionFlags& flags) {
    std::string out;
    for (bool on : {flags.autoPlay, flags.askForLyrics, flags.autoAdd}) {
        out += on ? " 1 \r\n" : " 0 \r\n";
    }
    return out;
}

std::int16_t IntegerItem(std::string_view line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos) return 0;
    std::size_t end = line.find_first_of(" ,", i);
    // When no delimiter follows, npos serves as the length and substr takes the rest of the line.
    std::string_view item = line.substr(i, end == std::string_view::npos ? end : end - i);
    // The number is the item's leading numeric part, as a number conversion reads it.
    std::size_t p = 0;
    bool negative = false;
    if (p < item.size() && (item[p] == '-' || item[p] == '+')) negative = item[p++] == '-';
    std::int64_t value = 0;
    for (; p < item.size() && std::isdigit(static_cast<unsigned char>(item[p])); ++p) {
        value = value * 10 + (item[p] - '0');
        // Checked at every digit, so a long run of digits throws before the 64-bit value can
        // overflow. 32768 is let through because it may still become -32768; without a minus sign
        // the range check below rejects it.
        if (value > 32768) throw AppError(kOwnSource, runtime_error_number::kOverflow, "Overflow");
    }
    if (negative) value = -value;
    if (value > 32767 || value < -32768)
        throw AppError(kOwnSource, runtime_error_number::kOverflow, "Overflow");
    return static_cast<std::int16_t>(value);
}

std::string TextItem(std::string_view line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos) return {};
    // Only a comma ends a text item, so spaces inside it survive: "  a b , c" gives "a b".
    std::size_t end = line.find(',', i);
    std::string_view item = line.substr(i, end == std::string_view::npos ? end : end - i);
    // Nothing is found when the comma comes first, as in " ,x"; the item is then empty.
    std::size_t last = item.find_last_not_of(' ');
    return std::string(item.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

namespace {

std::string ReadOptionsBytes(const std::string& path, UnreadFiles* unread) {
    return unread ? unread->read(path, kOptionsFileLimit) : ReadWholeFile(path, kOptionsFileLimit);
}

}  // namespace

std::vector<std::string> ReadOptionLines(const std::string& path, std::size_t count,
                                         UnreadFiles* unread) {
    const std::string bytes = ReadOptionsBytes(path, unread);
    auto lines = SplitLines(bytes);
    if (lines.size() < count)
        throw AppError(kOwnSource, runtime_error_number::kInputPastEndOfFile,
                       "Input past end of file: " + path);
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<std::int16_t> ReadIntegerItems(const std::string& path, std::size_t count,
                                           UnreadFiles* unread) {
    std::vector<std::int16_t> values;
    // An overflow in any line throws out of the loop, and the caller gets none of the values.
    for (const std::string& line : ReadOptionLines(path, count, unread))
        values.push_back(IntegerItem(line));
    return values;
}

void ReadIntegerItemsEach(const std::string& path, std::size_t count,
                          const std::function<void(std::size_t, std::int16_t)>& take,
                          UnreadFiles* unread) {
    const std::string bytes = ReadOptionsBytes(path, unread);
    const auto lines = SplitLines(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= lines.size())
            throw AppError(kOwnSource, runtime_error_number::kInputPastEndOfFile,
                           "Input past end of file: " + path);
        take(i, IntegerItem(lines[i]));
    }
}

void WriteOptionsFile(const std::string& path, const OptionFlags& flags, UnreadFiles* unread) {
    // Must come before the write, which replaces the file that is to be kept.
    if (unread) unread->keepBeforeSaving(path);
    WriteFileAtomically(path, OptionsFileBytes(flags));
}

}  // namespace quavero
