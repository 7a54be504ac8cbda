#pragma once

#include <string>

namespace quavero {

// Who holds the lock of a folder, as the kernel's table of locks and the holder's /proc
// entry tell (what cannot be read stays empty).
struct LockHolder {
    long pid = 0;         // 0: not found (a process of another namespace)
    bool ownUser = true;  // a process of this user (or one that could not be checked)
    std::string command;  // its name
    std::string bus;      // its DBUS_SESSION_BUS_ADDRESS, empty when it has none or is unknown
};

// An exclusive lock on a folder itself, held while the object lives and gone with the
// process. No file is made for it, so a folder on a read-only medium is locked as well, and
// two spellings of one folder (links, bind mounts) are one lock.
class FolderLock {
public:
    enum class Result { Taken, Held, Failed };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock at once, or says who holds it (`holder()`), or that the folder cannot be
    // opened or locked (`error()`, an errno). Taken again, a held lock stays taken.
    Result take(const std::string& folder);
    const LockHolder& holder() const { return holder_; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    LockHolder holder_;
};

// The holder of the lock on the folder open as fd; pid 0 when none is found.
LockHolder FindLockHolder(int fd);

}  // namespace quavero
