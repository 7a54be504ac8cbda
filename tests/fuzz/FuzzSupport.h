#pragma once

// What the fuzz targets share: a scratch folder for the files they read, and a check that
// aborts (so libFuzzer keeps the input) with the broken property in words.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace quavero::fuzz {

// A folder of this process's own, on a memory file system where there is one: the targets
// write a file per input and the atomic writes flush each to disk.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string tmpl = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        tmpl += "/quavero-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        // Removed at exit; a crash leaves it for the one who looks into the crash.
        static std::string toRemove = tmpl;
        std::atexit([] { std::system(("rm -rf '" + toRemove + "'").c_str()); });
        return tmpl;
    }();
    return folder;
}

inline void WriteRaw(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

inline std::string ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] inline void Broken(const char* property, std::string_view detail = {}) {
    std::fprintf(stderr, "BROKEN: %s\n", property);
    if (!detail.empty())
        std::fprintf(stderr, "  detail: %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

#define FUZZ_CHECK(cond, ...)                                                   \
    do {                                                                        \
        if (!(cond)) ::quavero::fuzz::Broken(#cond __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

inline bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace quavero::fuzz
