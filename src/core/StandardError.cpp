#include "core/StandardError.h"

#include <cstdio>

namespace quavero {

void SayOnStandardError(const std::string& words) {
    // One call: stdio locks the stream for it.
    std::fprintf(stderr, "Quavero: %s\n", words.c_str());
}

}  // namespace quavero
