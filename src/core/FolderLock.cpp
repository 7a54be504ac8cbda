/*
 * Takes an exclusive flock on a folder and, when that is refused because the lock is held
 * elsewhere, finds out by whom. The refused descriptor stays open long enough for its device and
 * inode to be matched against /proc/locks; the pid found there leads to the holder's command and,
 * for the same user, its session bus address. Only a successful take keeps the descriptor, and the
 * lock lasts as long as it does.
 */
#include "core/FolderLock.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quavero {

namespace {

// A file that cannot be opened reads as empty, so a holder that exits meanwhile just leaves fields
// blank.
std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "1: FLOCK  ADVISORY  WRITE 1234 08:01:131090 0 EOF": the pid of the flock on this inode.
// Waiters are listed with "->" and are skipped.
long FlockHolderPid(const struct stat& folder) {
    char device[64];
    // Major 8, minor 1 and inode 131090 give "08:01:131090", the table's own spelling.
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(folder.st_dev),
                  minor(folder.st_dev), static_cast<unsigned long long>(folder.st_ino));
    std::istringstream table(ReadSmallFile("/proc/locks"));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string id, kind, advisory, mode, where;
        long pid = 0;
        if (!(row >> id >> kind) || kind != "FLOCK") continue;
        if (row >> advisory >> mode >> pid >> where && where == device) return pid;
    }
    return 0;
}

}  // namespace

LockHolder FindLockHolder(int fd) {
    LockHolder holder;
    struct stat folder {};
    if (::fstat(fd, &folder) != 0) return holder;
    holder.pid = FlockHolderPid(folder);
    if (holder.pid <= 0) return holder;
    const std::string proc = "/proc/" + std::to_string(holder.pid);
    struct stat process {};
    if (::stat(proc.c_str(), &process) == 0) holder.ownUser = process.st_uid == ::getuid();
    holder.command = ReadSmallFile(proc + "/comm");
    if (!holder.command.empty() && holder.command.back() == '\n') holder.command.pop_back();
    // Another user's environment cannot be read, and is none of this program's business.
    if (!holder.ownUser) return holder;
    const std::string environment = ReadSmallFile(proc + "/environ");
    const std::string key = "DBUS_SESSION_BUS_ADDRESS=";
    // Entries end in NUL; comparing only at an entry's start keeps a longer name ending in the key
    // from matching.
    for (std::size_t at = 0; at < environment.size();) {
        std::size_t end = environment.find('\0', at);
        if (end == std::string::npos) end = environment.size();
        if (environment.compare(at, key.size(), key) == 0)
            holder.bus = environment.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return holder;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

FolderLock::Result FolderLock::take(const std::string& folder) {
    // A second call keeps the first lock, whatever folder it names.
    if (fd_ >= 0) return Result::Taken;
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return Result::Failed;
    }
    int taken;
    while ((taken = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (taken == 0) return Result::Taken;
    const Result result = errno == EWOULDBLOCK ? Result::Held : Result::Failed;
    // Saved before the lookup and close below, which may overwrite errno.
    error_ = errno;
    if (result == Result::Held) holder_ = FindLockHolder(fd_);
    ::close(fd_);
    // Lets a later take try again and keeps the destructor from closing a stale number.
    fd_ = -1;
    return result;
}

}  // namespace quavero
