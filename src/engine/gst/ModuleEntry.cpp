// The playback module's entry: everything else in it is hidden from the program.

#include "engine/PipelineModule.h"
#include "engine/gst/PlaybackPipeline.h"

extern "C" __attribute__((visibility("default"))) quavero::Pipeline* quavero_make_pipeline(
        const quavero::PostToUiThread* post, const std::string* audioSink) {
    return new quavero::gst::PlaybackPipeline(*post, *audioSink);
}

// The program and the module agree on the entry's type through the shared header.
static_assert(std::is_same_v<decltype(&quavero_make_pipeline), quavero::MakePipelineFunction>);
