#pragma once

#include "core/TextFile.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quavero {

// The program's own files that a read refused (too large, unreadable, not a regular file).
// What was not read must not be lost to a save: before anything is written at such a path,
// whatever is there is moved aside, whole and untouched, to a name of its own: the path +
// ".unread", or ".unread-2", ".unread-3" … when that is taken. An earlier kept file is never
// replaced. The report of the failed read names where the file will be kept.
class UnreadFiles {
public:
    // Reads as ReadWholeFile / ReadFileInPieces do. When the read fails and something is at
    // the path, the path is remembered and the error's description says where it will be
    // kept; a read that succeeds forgets it again.
    std::string read(const std::string& path, std::size_t limit);
    void readInPieces(const std::string& path, std::size_t limit,
                      const std::function<void(std::string_view)>& take);

    // Remembers a file whose bytes were read but refused; returns the note for its report.
    std::string remember(const std::string& path);
    bool remembered(const std::string& path) const { return kept_.count(path) != 0; }

    // Before a save writes at the path: an unread file there is moved to its kept name.
    // Throws AppError, and nothing may be written, when it cannot be moved.
    void keepBeforeSaving(const std::string& path);
    // keepBeforeSaving, then WriteFileAtomically.
    SaveMethod save(const std::string& path, std::string_view bytes);

private:
    std::map<std::string, std::string> kept_;  // path -> the name it is to be kept under
};

// The sentence a read failure's report gains: where the file will be kept.
std::string KeptFileNote(const std::string& kept);

}  // namespace quavero
