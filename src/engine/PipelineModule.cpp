/*
 * Puts off loading the playback module until the first pipeline is wanted, then makes each
 * pipeline through the function found there.
 */
#include "engine/PipelineModule.h"

#include "core/Modules.h"
#include "engine/EngineErrors.h"

#include <stdexcept>

namespace quavero {

PipelineMaker ModulePipelines(std::string modulePath) {
    // Shared by all copies of the returned maker, so one successful lookup serves them all.
    auto found = std::make_shared<MakePipelineFunction>(nullptr);
    return [path = std::move(modulePath), found](
                   PostToUiThread post, std::string audioSink) -> std::unique_ptr<Pipeline> {
        // A lookup that throws leaves this null, so the next call tries again.
        if (!*found) {
            try {
                *found = reinterpret_cast<MakePipelineFunction>(
                        ModuleFunction(path, kMakePipelineSymbol));
            } catch (const std::runtime_error& e) {
                throw InitFailedError(std::string("The playback module could not be loaded: ") +
                                      e.what());
            }
        }
        // Both addresses are of this call's parameters and dangle once it returns.
        return std::unique_ptr<Pipeline>((*found)(&post, &audioSink));
    };
}

}  // namespace quavero
