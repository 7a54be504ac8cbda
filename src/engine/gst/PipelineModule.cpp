/*
 * Opens the playback module with dlopen when the first pipeline is wanted, and makes each pipeline
 * through the one C function found there.
 */
#include "engine/gst/PipelineModule.h"

#include "engine/gst/GstErrors.h"

#include <dlfcn.h>

namespace quavero::gst {

PipelineMaker ModulePipelines(std::string modulePath) {
    // A lambda's own captures are const; behind this pointer the address can be kept, and copies
    // of the lambda share it.
    auto found = std::make_shared<MakePipelineFunction>(nullptr);
    return [path = std::move(modulePath), found](
                   PostToUiThread post, std::string audioSink) -> std::unique_ptr<Pipeline> {
        // A failed load leaves this null, so the next call tries again.
        if (!*found) {
            void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            void* symbol = module ? ::dlsym(module, kMakePipelineSymbol) : nullptr;
            if (!symbol) {
                const char* why = ::dlerror();
                throw InitFailedError("The playback module could not be loaded: " +
                                      std::string(why ? why : path));
            }
            *found = reinterpret_cast<MakePipelineFunction>(symbol);
        }
        return std::unique_ptr<Pipeline>((*found)(&post, &audioSink));
    };
}

}  // namespace quavero::gst
