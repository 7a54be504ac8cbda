#pragma once

#include "engine/MediaEngine.h"
#include "engine/TrackDetails.h"

#include <memory>
#include <string>

namespace quavero {

// The details reader lives in the playback module beside the pipeline (PipelineModule.h):
// the module's second entry makes it.
inline constexpr const char* kMakeTrackDetailsReaderSymbol = "quavero_make_track_details_reader";
extern "C" {
// cacheFolder: where embedded pictures are kept as files. The caller owns the reader.
using MakeTrackDetailsReaderFunction = TrackDetailsReader* (*)(const PostToUiThread* post,
                                                               const std::string* cacheFolder);
}

// The reader of the module at modulePath, which is loaded with the first request (a file is
// open by then, so the module is loaded already). A module that cannot be loaded gives no
// details: the request is dropped.
std::unique_ptr<TrackDetailsReader> ModuleTrackDetails(std::string modulePath, PostToUiThread post,
                                                       std::string cacheFolder);

}  // namespace quavero
