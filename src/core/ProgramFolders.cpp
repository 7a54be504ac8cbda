#include "core/ProgramFolders.h"

#include "core/AppError.h"
#include "core/AppFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

// Set by the build: 1 for the installed form, and where its pictures lie from bin/.
#ifndef QUAVERO_INSTALLED
#define QUAVERO_INSTALLED 0
#endif
#ifndef QUAVERO_PICTURES_FROM_PROGRAM
#define QUAVERO_PICTURES_FROM_PROGRAM "../share/quavero"
#endif
// And where its modules lie from bin/.
#ifndef QUAVERO_MODULES_FROM_PROGRAM
#define QUAVERO_MODULES_FROM_PROGRAM "../lib/quavero"
#endif

namespace quavero {

namespace {

std::string AccountHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

std::string UserDataFolder(const char* xdgConfigHome, const char* home) {
    std::string folder;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        folder = std::string(xdgConfigHome) + "/quavero";
    else folder = (home != nullptr && home[0] != '\0' ? home : AccountHome()) + "/.config/quavero";
    // One spelling for one folder ("/cfg/" and "/cfg" give the same), as it names the program.
    return std::filesystem::path(folder).lexically_normal().string();
}

std::string UserCacheFolder(const char* xdgCacheHome, const char* home) {
    std::string folder;
    if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/')
        folder = std::string(xdgCacheHome) + "/quavero";
    else folder = (home != nullptr && home[0] != '\0' ? home : AccountHome()) + "/.cache/quavero";
    return std::filesystem::path(folder).lexically_normal().string();
}

ProgramFolders InstalledFolders(const std::string& programFolder,
                                const std::string& picturesFromProgram) {
    return ProgramFolders(programFolder + "/" + picturesFromProgram,
                          UserDataFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
}

ProgramFolders FoldersOfThisBuild() {
#if QUAVERO_INSTALLED
    return InstalledFolders(ExecutableFolder(), QUAVERO_PICTURES_FROM_PROGRAM);
#else
    return ProgramFolders(ExecutableFolder());
#endif
}

std::string ModuleFolderOfThisBuild() {
#if QUAVERO_INSTALLED
    return ExecutableFolder() + "/" + QUAVERO_MODULES_FROM_PROGRAM;
#else
    return ExecutableFolder();
#endif
}

void EnsureDataFolder(const ProgramFolders& folders) {
    const std::string& folder = folders.data;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return;
    // Each missing level in turn, as the XDG rule asks: readable by the user alone.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            throw FileSystemError(errno, level);
        if (slash == std::string::npos) break;
    }
}

}  // namespace quavero
