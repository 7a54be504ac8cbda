#pragma once

#include "core/Services.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
    // Runs a task once, when no handler runs: at once if none does, else as soon as the
    // outermost handler has returned (before the idle call above).
    void whenIdle(std::function<void()> task) const;

    // Counts as a running handler while it lives, for operations other handlers call whose
    // failures the caller's trap reports.
    class Busy {
    public:
        explicit Busy(const ErrorTrap& trap) : trap_(trap) { ++trap_.depth_; }
        ~Busy() {
            if (--trap_.depth_ == 0) trap_.runIdleTasks();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        const ErrorTrap& trap_;
    };

private:
    bool runBody(const std::function<void()>& body) const;
    void runIdleTasks() const;

    Dialogs& dialogs_;
    mutable int depth_ = 0;
    std::function<void()> onIdle_;
    mutable std::vector<std::function<void()>> idleTasks_;
};

}  // namespace quavero
