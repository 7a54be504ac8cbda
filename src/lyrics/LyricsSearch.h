#pragma once

#include <string>
#include <string_view>

namespace quavero {

// Every byte but the unreserved letters, digits and "-._~" as %XX, so that typed text
// stays one query value: it cannot add parameters, a fragment or a path to an address.
std::string PercentEncode(std::string_view text);

// The web search address for a song's lyrics on the given search site (scheme and host).
std::string LyricsSearchAddress(std::string_view endpoint, std::string_view song);

}  // namespace quavero
