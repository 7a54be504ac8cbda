#pragma once

namespace quavero {

// The order in which the program follows each of the engine's events (the order of its
// connections to them; a lower one runs first, whoever was built first).
enum EngineFollower : int {
    // The picture buttons, Repeat and the shown position's seconds take a stop first,
    kFollowsAsTransport = 0,
    // then the tick switch and the position label read the state and position it left,
    kFollowsAsPosition = 1,
    // then Back and Next,
    kFollowsAsPlaylist = 2,
    // then what the binding draws of the engine itself (the position slider).
    kFollowsAsWidget = 3,
};

// For an observer outside the program that must see an event before any follower above.
inline constexpr int kBeforeEveryFollower = -1;
// For one that must see it after all of them.
inline constexpr int kAfterEveryFollower = 100;

}  // namespace quavero
