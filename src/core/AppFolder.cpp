/*
 * Resolves the running program's own link under /proc, falling back to the working directory when
 * that fails.
 */
#include "core/AppFolder.h"

#include <filesystem>

namespace quavero {

std::string ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path().string();
    return exe.parent_path().string();
}

}  // namespace quavero
