#include "core/PathName.h"

#include "core/AppError.h"

namespace quavero {

namespace {

constexpr const char* kBadFileName = "Bad file name or number: ";

// The path as a report quotes it, a NUL written as \0: its beginning, enough to tell which it
// is, in a box of a few lines however long the path.
constexpr std::size_t kQuotedBytes = 512;

std::string Quoted(std::string_view path) {
    std::string out;
    for (const char c : BoundedText(path, kQuotedBytes)) {
        if (c == '\0') out += "\\0";
        else out += c;
    }
    return out;
}

[[noreturn]] void Refuse(const std::string& why, std::string_view path) {
    throw AppError(kOwnSource, runtime_error_number::kBadFileNameOrNumber,
                   kBadFileName + why + ":\r\n" + Quoted(path));
}

}  // namespace

void CheckPathName(std::string_view path) {
    // Said in words: a quote of it would be an empty line.
    if (path.empty())
        throw AppError(kOwnSource, runtime_error_number::kBadFileNameOrNumber,
                       kBadFileName + std::string("the path is empty, and every file's path "
                                                  "has at least one byte"));
    if (const std::size_t nul = path.find('\0'); nul != std::string_view::npos)
        Refuse("no file's path holds a NUL byte, and this one does at byte " +
                       std::to_string(nul + 1) + " of " + std::to_string(path.size()),
               path);
    if (path.size() >= kPathMaxBytes)
        Refuse("the path is " + std::to_string(path.size()) +
                       " bytes long, and the system takes paths of at most " +
                       std::to_string(kPathMaxBytes - 1) + " bytes",
               path);
    for (std::size_t from = 0; from < path.size();) {
        std::size_t end = path.find('/', from);
        if (end == std::string_view::npos) end = path.size();
        if (end - from > kNameMaxBytes)
            Refuse("a name in the path is " + std::to_string(end - from) +
                           " bytes long, and the system takes names of at most " +
                           std::to_string(kNameMaxBytes) + " bytes",
                   path);
        from = end + 1;
    }
}

std::string BoundedText(std::string_view text, std::size_t most) {
    if (text.size() <= most) return std::string(text);
    std::size_t cut = most;
    // Back to the start of a UTF-8 sequence, so no character is shown in half.
    for (int back = 0;
         back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    return std::string(text.substr(0, cut)) + "\xE2\x80\xA6";
}

}  // namespace quavero
