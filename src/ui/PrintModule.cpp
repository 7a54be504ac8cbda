// The print module's entry: everything else in it is hidden from the program.

#include "ui/PrintSupport.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) const quavero::PrintSupport*
quavero_print_support() {
    return &quavero::LinkedPrintSupport();
}

// The program and the module agree on the entry's type through the shared header.
static_assert(std::is_same_v<decltype(&quavero_print_support), quavero::PrintSupportFunction>);
