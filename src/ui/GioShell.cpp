#include "ui/GioShell.h"

#include "context/ShellLauncher.h"
#include "core/AppError.h"
#include "core/Modules.h"

// The types and names only: GIO itself is loaded with the first open.
#include <gio/gio.h>

#include <QtGlobal>

#include <memory>
#include <stdexcept>

namespace quavero {

namespace {

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

constexpr const char* kGioLibrary = "libgio-2.0.so.0";

// What the launcher needs of GIO. It is loaded on the first open rather than with the
// program: the window comes up without the dynamic loader mapping GIO and what it links.
struct Gio {
    decltype(&g_app_info_launch_default_for_uri) launchDefaultForUri = nullptr;
    decltype(&g_io_error_quark) ioErrorQuark = nullptr;
};

// Loaded once and kept; none when the library or a function is missing.
const Gio* LoadedGio() {
    static const Gio gio = [] {
        Gio found;
        try {
            found.launchDefaultForUri = reinterpret_cast<decltype(found.launchDefaultForUri)>(
                    ModuleFunction(kGioLibrary, "g_app_info_launch_default_for_uri"));
            found.ioErrorQuark = reinterpret_cast<decltype(found.ioErrorQuark)>(
                    ModuleFunction(kGioLibrary, "g_io_error_quark"));
        } catch (const std::runtime_error& e) {
            qWarning("quavero: GIO could not be loaded: %s", e.what());
            found = {};
        }
        return found;
    }();
    return gio.launchDefaultForUri ? &gio : nullptr;
}

ShellFailure Classify(const Gio& gio, const GError& e) {
    if (e.domain == gio.ioErrorQuark()) {
        switch (e.code) {
        case G_IO_ERROR_NOT_SUPPORTED: return ShellFailure::NoHandler;
        case G_IO_ERROR_NOT_FOUND: return ShellFailure::NotFound;
        case G_IO_ERROR_PERMISSION_DENIED: return ShellFailure::AccessDenied;
        default: return ShellFailure::Other;
        }
    }
    // The associated program itself could not be started.
    if (e.domain == G_SPAWN_ERROR) {
        if (e.code == G_SPAWN_ERROR_NOENT) return ShellFailure::NotFound;
        if (e.code == G_SPAWN_ERROR_ACCES || e.code == G_SPAWN_ERROR_PERM)
            return ShellFailure::AccessDenied;
    }
    return ShellFailure::Other;
}

}  // namespace

int GioShell::open(const std::string& target) {
    // GIO takes addresses; a document path becomes its file: address, byte for byte.
    std::string uri = target;
    if (!target.empty() && target.front() == '/') {
        GError* raw = nullptr;
        gchar* fileUri = g_filename_to_uri(target.c_str(), nullptr, &raw);
        ErrorPtr error(raw);
        if (!fileUri) return ShellFailureCode(ShellFailure::Other);
        uri = fileUri;
        g_free(fileUri);
    }
    const Gio* gio = LoadedGio();
    if (!gio) return ShellFailureCode(ShellFailure::Other);
    GError* raw = nullptr;
    // Spawns the handler and returns without waiting for it.
    if (gio->launchDefaultForUri(uri.c_str(), nullptr, &raw)) return kShellLaunched;
    ErrorPtr error(raw);
    return ShellFailureCode(error ? Classify(*gio, *error) : ShellFailure::Other);
}

}  // namespace quavero
