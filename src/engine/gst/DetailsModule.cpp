// The playback module's second entry: the reader of files' details.

#include "engine/TrackDetailsModule.h"
#include "engine/gst/DiscovererDetails.h"

// The reader takes copies of both arguments, so the pointers need to be valid only during the
// call.
extern "C" __attribute__((visibility("default"))) quavero::TrackDetailsReader*
quavero_make_track_details_reader(const quavero::PostToUiThread* post,
                                  const std::string* cacheFolder) {
    return new quavero::gst::DiscovererDetails(*post, *cacheFolder);
}

// The loader casts the symbol it finds to this type unchecked.
static_assert(std::is_same_v<decltype(&quavero_make_track_details_reader),
                             quavero::MakeTrackDetailsReaderFunction>);
