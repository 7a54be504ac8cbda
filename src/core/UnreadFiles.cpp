/*
 * Remembers the paths whose reading failed and moves what is there aside before a save writes to
 * them. A failed read enters the path in a map with a free name to keep the file under, and adds
 * that name to the error. A save first renames the remembered file, then writes; a later read that
 * succeeds drops the entry.
 */
#include "core/UnreadFiles.h"

#include "core/AppError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>

namespace quavero {

namespace {

// lstat does not follow links, so a dangling symbolic link counts as something too.
bool SomethingAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The first of path.unread, path.unread-2, … that names nothing yet.
std::string FreeKeptName(const std::string& path) {
    std::string name = path + ".unread";
    for (int n = 2; SomethingAt(name); ++n) name = path + ".unread-" + std::to_string(n);
    return name;
}

// Renames without ever replacing what is at `to`: false when something is there.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // The name was taken; the caller picks another and tries again.
    if (errno == EEXIST) return false;
    // A file system without the flag: check first, then rename.
    if (errno != EINVAL && errno != ENOSYS) throw FileSystemError(errno, from);
    if (SomethingAt(to)) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) throw FileSystemError(errno, from);
    return true;
}

}  // namespace

std::string KeptFileNote(const std::string& kept) {
    return "\r\nIt is kept as " + kept + " before anything is saved in its place.";
}

std::string UnreadFiles::remember(const std::string& path) {
    // A new entry starts with an empty name, filled in just below.
    auto [it, added] = kept_.try_emplace(path);
    // The name said first stays the name, as long as it is free.
    if (added || SomethingAt(it->second)) it->second = FreeKeptName(path);
    return KeptFileNote(it->second);
}

std::string UnreadFiles::read(const std::string& path, std::size_t limit) {
    std::string out;
    readInPieces(path, limit, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

void UnreadFiles::readInPieces(const std::string& path, std::size_t limit,
                               const std::function<void(std::string_view)>& take) {
    try {
        ReadFileInPieces(path, limit, take);
    } catch (const AppError& e) {
        // With nothing at the path there is nothing to keep, so the error goes on unchanged and no
        // entry is made.
        if (!SomethingAt(path)) throw;
        throw AppError(e.source(), e.number(), e.description() + remember(path));
    }
    // Reached only after a complete read, so the next save may replace the file.
    kept_.erase(path);
}

void UnreadFiles::keepBeforeSaving(const std::string& path) {
    auto it = kept_.find(path);
    if (it == kept_.end()) return;
    if (SomethingAt(path)) {
        std::string kept = it->second;
        try {
            while (!RenameNoReplace(path, kept)) kept = FreeKeptName(path);
        } catch (const AppError& e) {
            // The entry stays in the map, so a later save tries the move again before writing.
            throw AppError(e.source(), e.number(),
                           e.description() + "\r\nIt could not be kept as " + kept +
                                   ", so nothing was saved over it.");
        }
    }
    kept_.erase(it);
}

SaveMethod UnreadFiles::save(const std::string& path, std::string_view bytes) {
    // Must come first: if it throws, the write is never reached.
    keepBeforeSaving(path);
    return WriteFileAtomically(path, bytes);
}

}  // namespace quavero
