#include "ui/GioShell.h"

#include "app/ShellLauncher.h"
#include "core/AppError.h"

#include <gio/gio.h>

#include <memory>

namespace quavero {

namespace {

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

ShellFailure Classify(const GError& e) {
    if (e.domain == G_IO_ERROR) {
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
    GError* raw = nullptr;
    // Spawns the handler and returns without waiting for it.
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return kShellLaunched;
    ErrorPtr error(raw);
    return ShellFailureCode(error ? Classify(*error) : ShellFailure::Other);
}

}  // namespace quavero
