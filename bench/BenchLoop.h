#pragma once

// What the benchmarks on a real event loop share: the time since a moment, running the loop
// until something holds, and a list of samples as JSON.

#include <QApplication>
#include <QThread>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quavero::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Runs the event loop until done() holds or the time is up; false on a timeout.
template <class F>
bool RunUntil(F done, double timeoutMs = 5000) {
    const auto start = Clock::now();
    while (!done()) {
        if (MsSince(start) > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(200);
    }
    return true;
}

inline std::string Json(const std::vector<double>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s + "]";
}

}  // namespace quavero::bench
