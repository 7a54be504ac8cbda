#pragma once

#include <string>

namespace quavero {

// One line of the program's own on standard error: "Quavero: " and the words. Lines of
// several threads never mix.
void SayOnStandardError(const std::string& words);

}  // namespace quavero
