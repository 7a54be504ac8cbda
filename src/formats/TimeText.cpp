/*
 * Formats times as minutes and two-digit seconds. Both public formatters reduce their input to
 * minutes and a remainder of 0 to 59, which MinutesAndSeconds relies on for its digit lookup.
 */
#include "formats/TimeText.h"

#include <cfenv>
#include <cmath>

namespace quavero {

std::optional<std::int64_t> RoundHalfEven(double seconds) {
    // The limit lies just under 2^63, about 9.22e18, beyond which the cast below would be
    // undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18) return std::nullopt;
    double r = seconds - std::remainder(seconds, 1.0);  // remainder() rounds ties to even
    return static_cast<std::int64_t>(r);
}

namespace {

std::string MinutesAndSeconds(std::int64_t minutes, std::int64_t seconds) {
    static const char kDigits[] = "0123456789";
    std::string text = std::to_string(minutes);
    text += ':';
    text += kDigits[seconds / 10];
    text += kDigits[seconds % 10];
    return text;
}

}  // namespace

std::string DurationText(double seconds) {
    std::int64_t n = RoundHalfEven(seconds).value_or(0);
    if (n < 1) n = 0;
    return MinutesAndSeconds(n / 60, n % 60);
}

std::string PositionText(std::int64_t wholeSeconds) {
    std::int64_t minutes = wholeSeconds / 60;
    // Division truncates towards zero: -1 gives 0 minutes, lowered to -1, and the seconds become
    // -1 + 60 = 59.
    if (wholeSeconds % 60 != 0 && wholeSeconds < 0) --minutes;  // round towards -infinity
    return MinutesAndSeconds(minutes, wholeSeconds - 60 * minutes);
}

}  // namespace quavero
