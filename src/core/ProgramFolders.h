#pragma once

#include <string>
#include <utility>

namespace quavero {

// Where the program finds its pictures and keeps its data files (options.dat, playlist.dat).
// The portable form keeps both in its AppFolder, the folder of the program itself. The
// installed form reads its pictures from its shared data folder (share/quavero beside bin/)
// and keeps the data files in the user's configuration folder. The form is chosen when the
// program is built, never guessed from what the running program may write.
struct ProgramFolders {
    std::string pictures;
    // The data files' folder: it names one set of options and playlist, so it is also what
    // tells one running program from another.
    std::string data;

    // The portable form: one AppFolder for both.
    ProgramFolders(std::string appFolder) : pictures(appFolder), data(std::move(appFolder)) {}
    ProgramFolders(std::string picturesFolder, std::string dataFolder) :
        pictures(std::move(picturesFolder)), data(std::move(dataFolder)) {}

    std::string picture(const std::string& name) const { return pictures + "/" + name; }
    std::string dataFile(const std::string& name) const { return data + "/" + name; }
};

// The installed form's data folder, by the XDG base directory rule: $XDG_CONFIG_HOME/quavero
// when that is an absolute path, else HOME/.config/quavero (the account's home folder when
// HOME is unset or empty). Null arguments are unset variables.
std::string UserDataFolder(const char* xdgConfigHome, const char* home);

// The user's cache folder of the program, in both forms: $XDG_CACHE_HOME/quavero when that is
// an absolute path, else HOME/.cache/quavero. Nothing there is needed: it holds copies.
std::string UserCacheFolder(const char* xdgCacheHome, const char* home);

// The installed form: pictures at picturesFromProgram relative to the program's folder, data
// files in the user's configuration folder of this environment.
ProgramFolders InstalledFolders(const std::string& programFolder,
                                const std::string& picturesFromProgram);

// The folders of the form this program was built as.
ProgramFolders FoldersOfThisBuild();

// The folder of this build's own parts that it loads when it needs them (the playback
// module): beside the program in the portable form, the installed form's library folder.
std::string ModuleFolderOfThisBuild();

// Creates the data folder (and the missing folders above it, private to the user) when it
// does not exist yet; an existing folder is left as it is. Throws AppError.
void EnsureDataFolder(const ProgramFolders& folders);

}  // namespace quavero
