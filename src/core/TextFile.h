#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

bool FileExists(const std::string& path);

// The whole file's bytes, read with a limit: the one way the program reads a file. The file
// is opened without waiting (a FIFO or a device never blocks) and must be a regular file once
// links are followed; anything else, or a file of more than `limit` bytes, is refused at once
// with an AppError naming the path and what it is. Throws AppError for a file that cannot be
// opened or read.
std::string ReadWholeFile(const std::string& path, std::size_t limit);

// The same reading, handing the bytes over piece by piece as they arrive, so a large file is
// never held whole. The pieces taken before a failure stay taken.
void ReadFileInPieces(const std::string& path, std::size_t limit,
                      const std::function<void(std::string_view)>& take);

// How a save reached the disk.
enum class SaveMethod {
    // Written beside, flushed and renamed over: a crash, a kill or a full disk leaves the
    // old file whole or the new one.
    Replaced,
    // Rewritten through the file itself, after reserving its new size: kept when a rename
    // would lose the file's identity (a file with several hard links, a folder where no new
    // file may be made, an owner, group, mode or attribute the new file cannot be given).
    InPlace,
};

// Replaces the file's content with these bytes, keeping the file what it was: the same
// owner, group, mode and extended attributes, and every hard link. A symbolic link is
// written at its target. An existing non-regular file is refused. Throws AppError.
SaveMethod WriteFileAtomically(const std::string& path, std::string_view bytes);

// Splits text into lines: CR LF, a lone CR and a lone LF each end a line; the last line
// counts without a line end; an empty input has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text without the spaces at its start and end.
std::string_view TrimSpaces(std::string_view text);

}  // namespace quavero
