#pragma once

#include "engine/MediaEngine.h"
#include "engine/Pipeline.h"

#include <memory>
#include <string>

namespace quavero {

// MediaEngine on a Pipeline (GStreamer in the playback module), audio only: the
// engine's state machine. All members are called on the user-interface thread; the pipeline's
// own threads only ever reach the program through the post function.
class PipelineEngine final : public MediaEngine {
public:
    // audioSink: a gst-launch description of the output, e.g. "fakesink sync=true" so that
    // tests play in real time without a sound device. Empty picks the system's sound output.
    // make: where the pipeline comes from when the first file is loaded (the playback module,
    // PipelineModule.h, or gst::PlaybackPipeline::Maker linked in).
    PipelineEngine(PostToUiThread post, std::string audioSink, PipelineMaker make);
    ~PipelineEngine() override;

    PipelineEngine(const PipelineEngine&) = delete;
    PipelineEngine& operator=(const PipelineEngine&) = delete;

    void setFileName(const std::string& path) override;
    std::string fileName() const override;
    void setNextFileNames(const std::vector<std::string>& files) override;

    double duration() const override;
    double currentPosition() const override;
    void setCurrentPosition(double seconds) override;
    std::int32_t playState() const override;

    bool autoStart() const override;
    void setAutoStart(bool on) override;
    double rate() const override;
    void setRate(double factor) override;
    std::int32_t volume() const override;
    void setVolume(std::int32_t hundredthsOfDb) override;
    std::int32_t balance() const override;
    void setBalance(std::int32_t hundredthsOfDb) override;
    bool mute() const override;
    void setMute(bool on) override;

    MediaTags tags() const override;

    void play() override;
    void pause() override;
    void stop() override;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

}  // namespace quavero
