#include "core/Picture.h"

#include "core/AppError.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace quavero {

void LoadPicture(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw FileSystemError(errno, path);
    if (S_ISDIR(st.st_mode)) throw FileSystemError(EISDIR, path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileSystemError(errno ? errno : EACCES, path);
    char head[26] = {};
    in.read(head, sizeof head);
    const auto got = in.gcount();
    const bool gif = got >= 13 && (std::memcmp(head, "GIF87a", 6) == 0 ||
                                   std::memcmp(head, "GIF89a", 6) == 0);
    const bool bmp = got >= 26 && std::memcmp(head, "BM", 2) == 0;
    const bool png = got >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
    if (!gif && !bmp && !png)
        throw AppError(kOwnSource, runtime_error_number::kInvalidPicture,
                       "Invalid picture: " + path);
}

}  // namespace quavero
