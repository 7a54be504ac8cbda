#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quavero {

// Seconds rounded to the nearest whole number, a tie going to the even neighbour
// (2.5 -> 2, 3.5 -> 4). Empty for values that are not finite or beyond 64 bits.
std::optional<std::int64_t> RoundHalfEven(double seconds);

// The open file's length as minutes, a colon and two-digit seconds: 187 s -> "3:07";
// anything under one second (and a length that is not a number) -> "0:00".
std::string DurationText(double seconds);

// A position in whole seconds as minutes and two-digit seconds, minutes rounded down:
// 61 -> "1:01", 4500 -> "75:00", -1 -> "-1:59".
std::string PositionText(std::int64_t wholeSeconds);

}  // namespace quavero
