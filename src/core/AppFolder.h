#pragma once

#include <string>

namespace quavero {

// The folder that holds the program, where its own files live.
std::string ExecutableFolder();

// AppFolder followed by one of the program's file names, e.g. AppPath(folder, "options.dat").
inline std::string AppPath(const std::string& appFolder, const std::string& name) {
    return appFolder + "/" + name;
}

}  // namespace quavero
