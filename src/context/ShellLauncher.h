#pragma once

#include "context/ErrorReport.h"
#include "core/Services.h"

#include <cstdint>
#include <string>

namespace quavero {

// What a shell service returns when it has handed the target on; anything above 32 is
// success, 0 to 32 a failure code of the table ShellErrorMessage reads.
inline constexpr std::int32_t kShellLaunched = 42;

// The ways the desktop's launch service fails, as the service reports them.
enum class ShellFailure { NoHandler, NotFound, AccessDenied, Other };

// The failure code a launch failure is reported with.
std::int32_t ShellFailureCode(ShellFailure failure);

// Hands a document path or web address, unchanged, to the program the desktop associates
// with it and returns at once with the result code. A service that cannot be called at all
// is reported through the trap, and the result is then 0.
std::int32_t ShellOpen(ShellService& shell, const ErrorTrap& trap, const std::string& target);

// The user's words for a failure code; "Unknown error" for any code it does not know,
// success codes included.
std::string ShellErrorMessage(std::int32_t code);

}  // namespace quavero
