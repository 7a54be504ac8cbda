#include "core/TextFile.h"

#include "core/AppError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quavero {

namespace {

// Closes a descriptor on every path out of a function.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError(errno, path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A save that was killed leaves its half-written temporary beside the file; the next save
// that succeeds clears them away. Only names of our own pattern (file + ".saving-" + six
// characters) are touched.
void RemoveStaleTemporaries(const std::string& target, const std::string& justUsed) {
    namespace fs = std::filesystem;
    const fs::path path(target);
    const std::string prefix = path.filename().string() + ".saving-";
    std::error_code ec;
    fs::directory_iterator it(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            it->path().string() != justUsed)
            ::unlink(it->path().c_str());
    }
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// What a file that is not a regular file is, in words for the report.
const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

AppError NotRegularFile(const std::string& path, mode_t mode) {
    return AppError(
            kOwnSource, runtime_error_number::kPathFileAccessError,
            "Path/File access error: " + path + " is " + KindOfFile(mode) + ", not a regular file");
}

AppError TooLarge(const std::string& path, unsigned long long over, std::size_t limit) {
    const std::string by = over > 0 ? std::to_string(over) + " bytes over" : "over";
    return AppError(kOwnSource, EFBIG,
                    "File too large: " + path + " is " + by + " the limit of " +
                            std::to_string(limit) + " bytes");
}

}  // namespace

void ReadFileInPieces(const std::string& path, std::size_t limit,
                      const std::function<void(std::string_view)>& take) {
    Fd f;
    // O_NONBLOCK: opening a FIFO with no writer, or a device, returns at once.
    f.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (f.fd < 0) {
        // A socket cannot be opened at all; say what it is rather than "no such device".
        const int err = errno;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw NotRegularFile(path, st.st_mode);
        throw FileSystemError(err, path);
    }
    if (::fstat(f.fd, &st) != 0) throw FileSystemError(errno, path);
    if (!S_ISREG(st.st_mode)) throw NotRegularFile(path, st.st_mode);
    if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > limit)
        throw TooLarge(path, static_cast<unsigned long long>(st.st_size) - limit, limit);
    std::string buf(std::size_t{256} * 1024, '\0');
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::read(f.fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError(errno, path);
        }
        if (n == 0) break;
        // A file that grows while it is read (or reports no size) is held to the same limit.
        total += static_cast<std::size_t>(n);
        if (total > limit) throw TooLarge(path, 0, limit);
        take(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    }
}

std::string ReadWholeFile(const std::string& path, std::size_t limit) {
    std::string out;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<unsigned long long>(st.st_size) <= limit)
        out.reserve(static_cast<std::size_t>(st.st_size));
    ReadFileInPieces(path, limit, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

namespace {

// Copies the extended attributes (ACLs among them) of a file onto an open file. False when
// any of them cannot be read or set, so the caller can keep the file itself instead.
bool CopyExtendedAttributes(const char* from, int to) {
    ssize_t size = ::listxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(from, names.data(), names.size());
    if (size < 0) return false;
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t len = ::getxattr(from, name, nullptr, 0);
        if (len < 0) return false;
        std::string value(static_cast<std::size_t>(len), '\0');
        len = ::getxattr(from, name, value.data(), value.size());
        if (len < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(len), 0) != 0)
            return false;
    }
    return true;
}

// Rewrites an existing file through its own descriptor, so its inode, links, owner, group,
// mode and attributes all stay. The new size is reserved first: a full disk fails before a
// byte of the old content changes.
void WriteInPlace(const std::string& target, std::string_view bytes, const std::string& path) {
    Fd f;
    f.fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f.fd < 0) throw FileSystemError(errno, path);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw FileSystemError(errno, path);
    if (!S_ISREG(st.st_mode)) throw NotRegularFile(path, st.st_mode);
    // Also over the old size: a file system that copies on write needs the room again, and a
    // file size limit applies to the whole new length.
    if (!bytes.empty()) {
        const int err = ::posix_fallocate(f.fd, 0, static_cast<off_t>(bytes.size()));
        if (err != 0 && err != EOPNOTSUPP && err != EINVAL) throw FileSystemError(err, path);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n =
                ::pwrite(f.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError(errno, path);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::ftruncate(f.fd, static_cast<off_t>(bytes.size())) != 0)
        throw FileSystemError(errno, path);
    if (::fsync(f.fd) != 0) throw FileSystemError(errno, path);
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) throw FileSystemError(errno, path);
}

void SyncFolderOf(const std::string& target) {
    std::string dir = std::filesystem::path(target).parent_path().string();
    Fd d;
    d.fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.fd >= 0) ::fsync(d.fd);
}

}  // namespace

SaveMethod WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // Write at the link's target so the link itself survives.
    std::string target = path;
    char resolved[PATH_MAX];
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr)
        target = resolved;

    struct stat st {};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    // Refused as the reader refuses it, so a folder is the same failure read or written.
    if (existed && !S_ISREG(st.st_mode)) throw NotRegularFile(path, st.st_mode);
    // A file with further names would lose them to a rename.
    if (existed && st.st_nlink > 1) {
        WriteInPlace(target, bytes, path);
        return SaveMethod::InPlace;
    }

    std::string temp = target + ".saving-XXXXXX";
    Fd f;
    f.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (f.fd < 0) {
        // A folder that takes no new file: an existing file is still written in place.
        if (existed) {
            WriteInPlace(target, bytes, path);
            return SaveMethod::InPlace;
        }
        throw FileSystemError(errno, path);
    }
    try {
        if (existed) {
            struct stat made {};
            const bool keepsOwner = ::fstat(f.fd, &made) == 0 &&
                                    ((made.st_uid == st.st_uid && made.st_gid == st.st_gid) ||
                                     ::fchown(f.fd, st.st_uid, st.st_gid) == 0) &&
                                    ::fchmod(f.fd, st.st_mode & 07777) == 0 &&
                                    CopyExtendedAttributes(target.c_str(), f.fd);
            if (!keepsOwner) {
                // The new file could not be given the old one's owner, group, mode or
                // attributes: keep the old file and rewrite it.
                ::unlink(temp.c_str());
                WriteInPlace(target, bytes, path);
                return SaveMethod::InPlace;
            }
        } else if (::fchmod(f.fd, 0644) != 0) {
            throw FileSystemError(errno, path);
        }
        WriteAll(f.fd, bytes, path);
        if (::fsync(f.fd) != 0) throw FileSystemError(errno, path);
        int fd = f.fd;
        f.fd = -1;
        if (::close(fd) != 0) throw FileSystemError(errno, path);
        if (::rename(temp.c_str(), target.c_str()) != 0) throw FileSystemError(errno, path);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    RemoveStaleTemporaries(target, temp);
    // Make the rename itself durable.
    SyncFolderOf(target);
    return SaveMethod::Replaced;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.push_back(text.substr(start));
    return lines;
}

std::string_view TrimSpaces(std::string_view text) {
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

}  // namespace quavero
