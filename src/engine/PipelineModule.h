#pragma once

#include "engine/Pipeline.h"

#include <string>

namespace quavero {

// The playback module: the pipeline with GStreamer and every library it needs, as a shared
// object of its own that the program loads with the first file it opens. The window then
// comes up without the dynamic loader mapping and relocating GStreamer first.
inline constexpr const char* kModuleFileName = "quavero-gstreamer.so";
// The one function the module exports. It makes a pipeline (never null) as
// gst::PlaybackPipeline's constructor does; the caller owns it.
inline constexpr const char* kMakePipelineSymbol = "quavero_make_pipeline";
extern "C" {
using MakePipelineFunction = Pipeline* (*)(const PostToUiThread* post,
                                           const std::string* audioSink);
}

// Pipelines from the module at modulePath, loaded on the first call and kept for the life of
// the program (GStreamer's types cannot be unregistered). A module that cannot be loaded
// throws, and the load of the file fails with those words; the next file tries again.
PipelineMaker ModulePipelines(std::string modulePath);

}  // namespace quavero
