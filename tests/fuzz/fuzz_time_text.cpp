// The duration and position texts over any double an engine may report.

#include "fuzz/FuzzSupport.h"

#include "formats/TimeText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>

using namespace quavero;

namespace {

// Minutes (a minus sign only for negative positions), a colon, two-digit seconds.
bool IsMinutesAndSeconds(const std::string& text, bool mayBeNegative) {
    static const std::regex positive("(0|[1-9][0-9]*):[0-5][0-9]");
    static const std::regex any("(0|-?[1-9][0-9]*):[0-5][0-9]");
    return std::regex_match(text, mayBeNegative ? any : positive);
}

std::int64_t SecondsOf(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::int64_t minutes = std::stoll(text.substr(0, colon));
    return minutes * 60 + std::stoll(text.substr(colon + 1));
}

void Check(double seconds) {
    const std::string detail = std::to_string(seconds);
    const auto rounded = RoundHalfEven(seconds);
    if (rounded) {
        FUZZ_CHECK(std::isfinite(seconds), detail);
        const double r = static_cast<double>(*rounded);
        FUZZ_CHECK(std::fabs(seconds - r) <= 0.5, detail);
        if (std::fabs(seconds - r) == 0.5) FUZZ_CHECK(*rounded % 2 == 0, detail);
        // A position is any whole number of seconds, negative ones included.
        const std::string position = PositionText(*rounded);
        FUZZ_CHECK(IsMinutesAndSeconds(position, true), position);
        if (std::fabs(r) < 1e15) FUZZ_CHECK(SecondsOf(position) == *rounded, position);
    } else {
        FUZZ_CHECK(!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18, detail);
    }

    const std::string duration = DurationText(seconds);
    FUZZ_CHECK(IsMinutesAndSeconds(duration, false), duration);
    if (rounded && *rounded < 1) FUZZ_CHECK(duration == "0:00", duration);
    if (rounded && *rounded >= 1 && *rounded < 1e15)
        FUZZ_CHECK(SecondsOf(duration) == *rounded, duration);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each 8 bytes are one double; a short tail is read as a decimal text.
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        double d;
        std::memcpy(&d, data + i, 8);
        Check(d);
    }
    if (i < size) {
        const std::string text(reinterpret_cast<const char*>(data + i), size - i);
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        if (end != text.c_str()) Check(d);
    }
    return 0;
}
