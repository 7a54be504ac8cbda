#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quavero {

// What the desktop's media controls show of a file beyond its title, artist and album, as its
// tags and the pictures it carries or has beside it say; each is empty (0) where they say
// nothing.
struct TrackDetails {
    int trackNumber = 0;
    int discNumber = 0;
    std::string albumArtist;
    std::vector<std::string> genres;
    // A picture file of the track: the picture embedded in it as kept in the cache folder,
    // else a cover picture beside it.
    std::string picturePath;
    bool operator==(const TrackDetails&) const = default;
};

// Reads files' details away from the user-interface thread, apart from playback: reading a
// large tag or writing a picture never delays an open or a track change.
class TrackDetailsReader {
public:
    using Done = std::function<void(TrackDetails)>;
    virtual ~TrackDetailsReader() = default;
    // Starts reading the file's details; done runs later on the user-interface thread with
    // what was found. A request made while an earlier one still waits replaces it, and that
    // one's done never runs.
    virtual void read(const std::string& path, Done done) = 0;
};

}  // namespace quavero
