#include "context/ShellLauncher.h"

namespace quavero {

std::int32_t ShellFailureCode(ShellFailure failure) {
    // The desktop's failures in the shell's own numbers: no program for the scheme or type
    // is "no association" (31), a missing file "file not found" (2), a refused one "access
    // denied" (5); everything else (a failed spawn, a broken desktop entry) has no closer
    // match than 0, "out of memory or resources".
    switch (failure) {
    case ShellFailure::NoHandler: return 31;
    case ShellFailure::NotFound: return 2;
    case ShellFailure::AccessDenied: return 5;
    case ShellFailure::Other: return 0;
    }
    return 0;
}

std::int32_t ShellOpen(ShellService& shell, const ErrorTrap& trap, const std::string& target) {
    std::int32_t code = 0;
    trap.run([&] { code = shell.open(target); });
    return code;
}

std::string ShellErrorMessage(std::int32_t code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 5: return "Access denied";
    case 8: return "Out of memory";
    case 32: return "DLL not found";
    case 26: return "A sharing violation occurred";
    case 27: return "Incomplete or invalid file association";
    case 28: return "DDE Time out";
    case 29: return "DDE transaction failed";
    case 30: return "DDE busy";
    case 31: return "No association for file extension";
    case 11: return "Invalid EXE file or error in EXE image";
    default: return "Unknown error";
    }
}

}  // namespace quavero
