#pragma once

#include "core/Services.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quavero {

inline constexpr const char* kAppTitle = "Quavero";

std::string ErrorReportText(const std::string& source, std::int32_t number,
                            const std::string& description);

// Shows the standard failure report and returns once the user has dismissed it.
void ErrorReportBox(Dialogs& dialogs, const std::string& source, std::int32_t number,
                    const std::string& description);

// The one error trap: runs a handler body; the first failure skips the rest of the body and
// is reported with the ErrorReportBox. Files the body opened are closed by their owners
// before the report. Returns whether the body ran to its end.
class ErrorTrap {
public:
    explicit ErrorTrap(Dialogs& dialogs) : dialogs_(dialogs) {}
    bool run(const std::function<void()>& body) const;
    // A handler that runs its body under this trap.
    std::function<void()> wrap(std::function<void()> body) const;

    // Whether a handler is running. Events reach the program only from the event loop, so
    // a request that arrives while one runs arrives during that handler's modal wait.
    bool busy() const { return depth_ > 0; }
    // Called each time the outermost handler has returned.
    void setOnIdle(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }

private:
    bool runBody(const std::function<void()>& body) const;

    Dialogs& dialogs_;
    mutable int depth_ = 0;
    std::function<void()> onIdle_;
};

}  // namespace quavero
