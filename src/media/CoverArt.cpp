/*
 * Tells a whole picture from its bytes, keeps it in a bounded cache folder, and looks for a cover
 * picture beside a media file. KeepPicture opens the folder once and names files relative to that
 * descriptor: a picture already there is just marked as used, while a new one goes through a part
 * file and a rename, after which Tidy applies the bounds. Modification times carry the order of
 * use from one call to the next.
 */
#include "media/CoverArt.h"

#include "core/Picture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <vector>

namespace quavero {

namespace {

unsigned Byte(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

// Segment by segment to the end marker; after each start of scan, through its entropy-coded
// data (where 0xFF is followed by 0 or a restart marker) to the next marker, as progressive
// pictures have several scans.
bool JpegComplete(std::string_view b) {
    if (b.size() < 4 || Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8) return false;
    std::size_t pos = 2;
    while (pos + 2 <= b.size()) {
        if (Byte(b, pos) != 0xFF) return false;
        const unsigned marker = Byte(b, pos + 1);
        if (marker == 0xFF) {  // fill
            ++pos;
            continue;
        }
        if (marker == 0xD9) return true;
        // These markers stand alone with no length after them; reading one would take the next
        // marker's bytes for a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > b.size()) return false;
        // The length is big-endian and counts its own two bytes: 00 10 moves pos by 2 + 16 = 18. A
        // segment running past the end leaves pos beyond it, which ends the loop with false.
        const std::size_t length = (Byte(b, pos + 2) << 8) | Byte(b, pos + 3);
        if (length < 2) return false;
        pos += 2 + length;
        if (marker != 0xDA) continue;
        while (pos + 1 < b.size() && !(Byte(b, pos) == 0xFF && Byte(b, pos + 1) != 0 &&
                                       (Byte(b, pos + 1) < 0xD0 || Byte(b, pos + 1) > 0xD7)))
            ++pos;
    }
    return false;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts 64 lower-case hex digits, a dot and one of the extensions WholePictureExtension gives.
// Tidy deletes by this test, so finished files under other names stay; a part file fails it, as
// its extension reads like jpg.123.part.
bool IsHashName(const std::string& name) {
    const auto dot = name.find('.');
    if (dot != 64) return false;
    const std::string ext = name.substr(dot + 1);
    if (ext != "jpg" && ext != "png" && ext != "gif" && ext != "bmp") return false;
    return std::all_of(name.begin(), name.begin() + 64,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The folder, made with the missing ones above it (private to the user) and opened without
// following a link; -1 when it is not a folder of the user's own.
int OpenOwnFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return -1;
    // For /a/b this makes /a, then /a/b: the search starts at 1 to pass over the root, and npos
    // makes substr take the whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return -1;
        if (slash == std::string::npos) break;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return -1;
    struct stat st {};
    if (::fstat(dir, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(dir);
        return -1;
    }
    return dir;
}

// A write may take fewer bytes than offered, so the rest is offered again; 0 counts as failure, or
// the loop could spin.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Keeps the most recently used pictures within the bounds, and removes what a write that
// never finished left (a part file older than an hour).
void Tidy(int dir, const std::string& given) {
    struct Kept {
        std::string name;
        std::time_t used;
        std::size_t bytes;
    };
    std::vector<Kept> kept;
    std::vector<std::string> stale;
    // closedir closes the descriptor given to fdopendir, so it gets a duplicate and the caller's
    // dir stays open.
    const int listing = ::dup(dir);
    DIR* d = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!d) {
        if (listing >= 0) ::close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (IsHashName(name) && name != given)
            kept.push_back({name, st.st_mtime, static_cast<std::size_t>(st.st_size)});
        else if (name.size() > 5 && name.ends_with(".part") && now - st.st_mtime > 3600)
            stale.push_back(name);
    }
    ::closedir(d);
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.used > b.used; });
    struct stat st {};
    // The given picture is counted first, so at most 15 others stay beside it. Neither total
    // shrinks, so after the first picture over a bound the older ones go too: with 10 MiB given,
    // 12 stays (22), 11 goes (33), and so does a 1 after it.
    std::size_t count = 1;
    std::size_t bytes = ::fstatat(dir, given.c_str(), &st, 0) == 0 ? st.st_size : 0;
    for (const Kept& k : kept) {
        if (++count > kKeptPictureCount || (bytes += k.bytes) > kKeptPictureBytes)
            stale.push_back(k.name);
    }
    for (const std::string& name : stale) ::unlinkat(dir, name.c_str(), 0);
}

}  // namespace

const char* WholePictureExtension(std::string_view b) {
    if (JpegComplete(b)) return "jpg";
    if (!PictureDataComplete(b)) return nullptr;
    if (b.substr(0, 3) == "GIF") return "gif";
    if (b.substr(0, 2) == "BM") return "bmp";
    return "png";
}

std::string KeepPicture(const std::string& folder, const std::string& hash, const char* extension,
                        std::string_view bytes) {
    const int dir = OpenOwnFolder(folder);
    if (dir < 0) return {};
    const std::string name = hash + "." + extension;
    std::string path = folder + "/" + name;
    struct stat st {};
    // The name is the hash, so an equal size is taken as the same content without reading it; a
    // file of another size is written anew.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) == bytes.size()) {
        ::utimensat(dir, name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);  // used again
        ::close(dir);
        return path;
    }
    // Several programs may share the folder: each writes a part file of its own.
    const std::string part = name + "." + std::to_string(::getpid()) + ".part";
    const int fd = ::openat(dir, part.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Flushed before the rename, so the final name does not come to stand for bytes not yet
    // written out.
    bool done = fd >= 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close stands first in the expression so that it runs even after a failed write, and its own
    // error counts too.
    if (fd >= 0) done = ::close(fd) == 0 && done;
    done = done && ::renameat(dir, part.c_str(), dir, name.c_str()) == 0;
    if (!done) {
        ::unlinkat(dir, part.c_str(), 0);
        path.clear();
    } else {
        Tidy(dir, name);
    }
    ::close(dir);
    return path;
}

std::string PictureBeside(const std::string& mediaPath) {
    const auto slash = mediaPath.rfind('/');
    if (mediaPath.empty() || mediaPath[0] != '/' || slash == std::string::npos) return {};
    const std::string folder = mediaPath.substr(0, slash);
    // For /song.mp3 the folder is empty and the root is opened; the path built below still comes
    // out right, as /cover.jpg.
    DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!d) return {};
    static const char* const kStems[] = {"cover", "folder", "front"};
    static const char* const kExtensions[] = {"jpg", "jpeg", "png"};
    std::string best;
    int bestRank = 9;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const std::string lower = Lower(name);
        const auto dot = lower.rfind('.');
        if (dot == std::string::npos) continue;
        for (int s = 0; s < 3; ++s)
            for (int x = 0; x < 3; ++x) {
                // The stem outweighs the extension: cover.png is 0 * 3 + 2 = 2 and beats
                // folder.jpg at 3. The highest rank is 8, so the starting 9 loses to each match.
                const int rank = s * 3 + x;
                if (lower.compare(0, dot, kStems[s]) != 0 ||
                    lower.compare(dot + 1, std::string::npos, kExtensions[x]) != 0)
                    continue;
                struct stat st {};
                const std::string path = folder + "/" + name;
                // Of two names differing only in case, the first in byte order.
                if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                    (rank < bestRank || (rank == bestRank && path < best))) {
                    best = path;
                    bestRank = rank;
                }
            }
    }
    ::closedir(d);
    return best;
}

}  // namespace quavero
