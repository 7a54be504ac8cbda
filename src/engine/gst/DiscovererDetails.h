#pragma once

#include "engine/MediaEngine.h"
#include "engine/TrackDetails.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace quavero::gst {

// The details of one file as GStreamer's discoverer finds them in its tags (no playback, no
// decoding to the end): the numbers, the album artist, the genres, and its picture (the
// front cover where the file says which, else its first picture, else its preview picture;
// one over the size limit or not whole is skipped) kept in cacheFolder, else a cover picture
// beside it. Runs on the calling thread; waits for the file at most a few seconds.
TrackDetails ReadTrackDetails(const std::string& path, const std::string& cacheFolder);

// ReadTrackDetails on a worker thread of its own, its answers posted to the user-interface
// thread.
class DiscovererDetails : public TrackDetailsReader {
public:
    DiscovererDetails(PostToUiThread post, std::string cacheFolder);
    // Waits for the file being read, if any.
    ~DiscovererDetails() override;

    void read(const std::string& path, Done done) override;

private:
    void work();

    PostToUiThread post_;
    const std::string cacheFolder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::pair<std::string, Done>> waiting_;
    bool ending_ = false;
    std::thread worker_;
};

}  // namespace quavero::gst
