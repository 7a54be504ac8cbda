#pragma once

#include <cstdint>
#include <optional>

namespace quavero {

// The rules of the position display as plain functions of what decides them, so that the
// ticks that poll them and the code that follows the engine's reports share one rule.

// What the switching tick does for an engine state: playing (2) or paused (1) switch the
// position tick on, closed (6) and the passing state taken for closed (7) switch it off and
// restore the label's caption, any other state leaves the tick as it is.
enum class TickSwitch { On, Off, Keep };
TickSwitch PositionTickSwitch(std::int32_t playState);

// The whole second the label shows for a position (a tie goes to the even neighbour);
// empty for a position that cannot be shown.
std::optional<std::int64_t> ShownSecond(double position);

// Milliseconds of playing at the given rate until the shown second changes, counted from
// the position given; at least 1. Empty when the position or the rate gives no moment.
std::optional<int> MsUntilShownSecondChanges(double position, double rate);

// What the end of a track plays: the same file once more while Repeat is checked, else the
// playlist entry after the selected one (the first when the last or none is selected), and
// nothing from an empty list.
struct NextAtEnd {
    enum class Kind { Nothing, Again, Entry };
    Kind kind = Kind::Nothing;
    int entry = -1;
    bool operator==(const NextAtEnd&) const = default;
};
NextAtEnd NextAtEndOfTrack(bool repeatChecked, int count, int selected);

}  // namespace quavero
