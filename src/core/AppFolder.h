#pragma once

#include <string>

namespace quavero {

// The folder that holds the program, where its own files live.
std::string ExecutableFolder();

}  // namespace quavero
