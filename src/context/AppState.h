#pragma once

#include "core/TextCodec.h"

#include <cstdint>
#include <string>

namespace quavero {

// The values more than one window reads or writes, alive for the whole run.
struct AppState {
    std::string MediaFilePath;
    std::string LyricsFilePath;
    // How the lyrics file was written, so saves and exports write the text the same way.
    TextEncoding LyricsFileEncoding = TextEncoding::Utf8;
    std::string ButtonStyle;
    std::int16_t AutoAddOnOpen = 0;
    std::int16_t LyricsChangeCount = 0;
};

}  // namespace quavero
