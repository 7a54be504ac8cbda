/*
 * Runs handler bodies under one trap, turns a failure into a message box and holds back idle tasks
 * while a handler runs. wrap leads to run, which raises depth_ around runBody; when the count is
 * back at zero, run empties the task queue and then makes the idle call.
 */
#include "context/ErrorReport.h"

#include "core/AppError.h"

#include <filesystem>
#include <new>

namespace quavero {

std::string ErrorReportText(const std::string& source, std::int32_t number,
                            const std::string& description) {
    return "Error Source: " + source + "\r\nError Number: " + std::to_string(number) +
           "\r\nError Description: \r\n" + description;
}

void ErrorReportBox(Dialogs& dialogs, const std::string& source, std::int32_t number,
                    const std::string& description) {
    dialogs.messageBox(ErrorReportText(source, number, description), kAppTitle, MsgButtons::Ok,
                       MsgIcon::None);
}

bool ErrorTrap::run(const std::function<void()>& body) const {
    ++depth_;
    bool done = false;
    try {
        done = runBody(body);
    } catch (...) {
        // A throw that runBody does not catch still lowers the count, or busy() would stay true
        // for good.
        --depth_;
        throw;
    }
    --depth_;
    if (depth_ == 0) {
        runIdleTasks();
        if (onIdle_) onIdle_();
    }
    return done;
}

void ErrorTrap::whenIdle(std::function<void()> task) const {
    idleTasks_.push_back(std::move(task));
    if (depth_ == 0) runIdleTasks();
}

void ErrorTrap::runIdleTasks() const {
    while (!idleTasks_.empty() && depth_ == 0) {
        std::vector<std::function<void()>> tasks;
        // Taken out first, since a task may call whenIdle and change the vector during the loop.
        tasks.swap(idleTasks_);
        for (auto& task : tasks) task();
    }
}

bool ErrorTrap::runBody(const std::function<void()>& body) const {
    std::string source = kOwnSource;
    std::int32_t number = 0;
    std::string description;
    try {
        body();
        return true;
    } catch (const AppError& e) {
        source = e.source();
        number = e.number();
        description = e.description();
    } catch (const std::filesystem::filesystem_error& e) {
        number = e.code().value();
        description = e.code().message() + ": " + e.path1().string();
    } catch (const std::bad_alloc&) {
        number = 7;
        description = "Out of memory";
    } catch (const std::exception& e) {
        description = e.what();
    }
    // depth_ is still raised here, so idle tasks wait until the box is dismissed.
    ErrorReportBox(dialogs_, source, number, description);
    return false;
}

std::function<void()> ErrorTrap::wrap(std::function<void()> body) const {
    // The handler keeps the this pointer, so the trap must outlive it and stay at its address.
    return [this, body = std::move(body)] { run(body); };
}

}  // namespace quavero
