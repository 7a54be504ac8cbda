#include "core/Modules.h"

#include <dlfcn.h>

#include <stdexcept>

namespace quavero {

void* ModuleFunction(const std::string& modulePath, const char* name) {
    // Never closed: a module's libraries register types and threads that outlive any call.
    void* module = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* function = module ? ::dlsym(module, name) : nullptr;
    if (!function) {
        const char* why = ::dlerror();
        throw std::runtime_error(why ? why : modulePath + ": no " + name);
    }
    return function;
}

}  // namespace quavero
