/*
 * Puts off loading the playback module until the first request for details, then passes requests
 * on to the reader the module makes. That reader is kept, so the lookup is not repeated once it
 * has succeeded. A failed load drops the request without running its done.
 */
#include "engine/TrackDetailsModule.h"

#include "core/Modules.h"

#include <stdexcept>

namespace quavero {

namespace {

class ModuleReader : public TrackDetailsReader {
public:
    ModuleReader(std::string modulePath, PostToUiThread post, std::string cacheFolder) :
        modulePath_(std::move(modulePath)),
        post_(std::move(post)),
        cacheFolder_(std::move(cacheFolder)) {}

    void read(const std::string& path, Done done) override {
        // Still null after a failed load, so the next request tries the module again.
        if (!reader_) {
            try {
                auto make = reinterpret_cast<MakeTrackDetailsReaderFunction>(
                        ModuleFunction(modulePath_, kMakeTrackDetailsReaderSymbol));
                // The module hands over a raw pointer that the caller owns, hence the reset into
                // reader_.
                reader_.reset(make(&post_, &cacheFolder_));
            } catch (const std::runtime_error&) {
                // The open has said why; without the module there are no details.
            }
        }
        if (reader_) reader_->read(path, std::move(done));
    }

private:
    std::string modulePath_;
    PostToUiThread post_;
    std::string cacheFolder_;
    std::unique_ptr<TrackDetailsReader> reader_;
};

}  // namespace

std::unique_ptr<TrackDetailsReader> ModuleTrackDetails(std::string modulePath, PostToUiThread post,
                                                       std::string cacheFolder) {
    return std::make_unique<ModuleReader>(std::move(modulePath), std::move(post),
                                          std::move(cacheFolder));
}

}  // namespace quavero
