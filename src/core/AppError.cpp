/*
 * Joins the C library's text to the path: ENOENT for "/a/b" gives "No such file or directory:
 * /a/b".
 */
#include "core/AppError.h"

#include <cstring>

namespace quavero {

AppError FileSystemError(int errnoValue, const std::string& path) {
    return AppError(kOwnSource, errnoValue, std::string(std::strerror(errnoValue)) + ": " + path);
}

}  // namespace quavero
