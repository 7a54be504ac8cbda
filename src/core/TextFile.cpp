#include "core/TextFile.h"

#include "core/AppError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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
    fs::directory_iterator it(path.parent_path().empty() ? fs::path(".") : path.parent_path(),
                              ec);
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

std::string ReadWholeFile(const std::string& path) {
    Fd f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) throw FileSystemError(errno, path);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw FileSystemError(errno, path);
    if (S_ISDIR(st.st_mode)) throw FileSystemError(EISDIR, path);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError(errno, path);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // Write at the link's target so the link itself survives.
    std::string target = path;
    char resolved[PATH_MAX];
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr)
        target = resolved;

    mode_t mode = 0644;
    struct stat st {};
    bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed) {
        if (S_ISDIR(st.st_mode)) throw FileSystemError(EISDIR, path);
        mode = st.st_mode & 07777;
    }

    std::string temp = target + ".saving-XXXXXX";
    Fd f;
    f.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (f.fd < 0) throw FileSystemError(errno, path);
    try {
        if (::fchmod(f.fd, existed ? mode : (mode & ~0022u)) != 0 && existed)
            throw FileSystemError(errno, path);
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
    std::string dir = std::filesystem::path(target).parent_path().string();
    Fd d;
    d.fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.fd >= 0) ::fsync(d.fd);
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
