#include "player/PositionRules.h"

#include "engine/MediaEngine.h"
#include "formats/TimeText.h"

#include <cmath>

namespace quavero {

namespace {
// Past a day of playing the label is asked again anyway.
constexpr double kLongestAimMs = 86'400'000.0;
}  // namespace

TickSwitch PositionTickSwitch(std::int32_t playState) {
    if (playState == MediaEngine::kPlaying || playState == MediaEngine::kPaused)
        return TickSwitch::On;
    if (playState == MediaEngine::kClosed || playState == MediaEngine::kPassingAsClosed)
        return TickSwitch::Off;
    return TickSwitch::Keep;
}

std::optional<std::int64_t> ShownSecond(double position) { return RoundHalfEven(position); }

std::optional<int> MsUntilShownSecondChanges(double position, double rate) {
    const std::optional<std::int64_t> shown = ShownSecond(position);
    if (!shown || !(rate > 0.0) || !std::isfinite(rate)) return std::nullopt;
    // The shown second s covers the positions up to s + 0.5; an odd s already gives way at
    // s + 0.5 itself, an even one just after it.
    const double edge = static_cast<double>(*shown) + 0.5;
    const double ms = (edge - position) / rate * 1000.0;
    if (!(ms < kLongestAimMs)) return static_cast<int>(kLongestAimMs);
    // Rounded up to the millisecond (past the rounding noise of the subtraction), and one
    // more when the edge itself still shows the old, even second.
    constexpr double kNoise = 1e-6;
    int whole = static_cast<int>(std::ceil(ms - kNoise));
    if (*shown % 2 == 0 && static_cast<double>(whole) <= ms + kNoise) ++whole;
    return whole < 1 ? 1 : whole;
}

NextAtEnd NextAtEndOfTrack(bool repeatChecked, int count, int selected) {
    if (repeatChecked) return {NextAtEnd::Kind::Again, -1};
    if (count == 0) return {};
    return {NextAtEnd::Kind::Entry, selected == count - 1 ? 0 : selected + 1};
}

}  // namespace quavero
