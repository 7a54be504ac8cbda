#pragma once

// A list played through the real engine as the program's end of track plays it, for the
// tests of the joins: each end opens the next file as any open does (stop, load, play),
// naming the files after it first.

#include "core/AppError.h"
#include "engine/PipelineEngine.h"
#include "support/EngineSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace quavero::test {

// The interleaved 16-bit samples of a raw capture.
inline std::vector<std::int16_t> ReadSamples(const std::string& path) {
    const std::string raw = ReadBytes(path);
    std::vector<std::int16_t> s(raw.size() / 2);
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    return s;
}

struct ListPlayback {
    PipelineEngine* listEngine = nullptr;
    std::size_t ahead = std::numeric_limits<std::size_t>::max();  // files named past the one open
    std::vector<std::string> playlist;
    std::vector<std::string> opened;    // each file an open named, in turn
    std::vector<std::string> failures;  // the reports of the opens that failed
    std::size_t current = 0;
    int ends = 0;

    void nameNext() {
        const std::size_t from = std::min(current + 1, playlist.size());
        const std::size_t to = from + std::min(ahead, playlist.size() - from);
        listEngine->setNextFileNames({playlist.begin() + long(from), playlist.begin() + long(to)});
    }
    // Opens the first file of the list as the player does, naming those after it, and plays.
    void playFirst() {
        current = 0;
        nameNext();
        listEngine->setFileName(playlist[0]);
        opened.push_back(listEngine->fileName());
        listEngine->play();
    }
    // What an end of track does.
    void endOfTrack() {
        ++ends;
        if (++current >= playlist.size()) return;
        listEngine->stop();
        listEngine->setCurrentPosition(-1.0);
        try {
            nameNext();  // as the open does, before its load
            listEngine->setFileName(playlist[current]);
        } catch (const AppError& e) {
            failures.push_back(e.description());
            return;
        }
        opened.push_back(listEngine->fileName());
        listEngine->play();
    }
};

}  // namespace quavero::test
