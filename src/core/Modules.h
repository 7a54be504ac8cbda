#pragma once

#include <string>

namespace quavero {

// A function of a shared object that the program loads when it first needs it rather than
// with itself, so that its window comes up without the dynamic loader mapping that object
// and its libraries first: the program's own modules, or a system library by its name. The
// object stays loaded for the life of the program. Throws std::runtime_error with the
// dynamic loader's words when the object or the function is missing.
void* ModuleFunction(const std::string& modulePath, const char* name);

}  // namespace quavero
