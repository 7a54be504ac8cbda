#pragma once

#include "engine/MediaEngine.h"
#include "engine/gst/Pipeline.h"

#include <memory>
#include <string>

namespace quavero {

// MediaEngine on GStreamer's playbin, audio only. All members are called on the user-interface
// thread; GStreamer's own threads only ever reach the program through the post function.
class GstMediaEngine final : public MediaEngine {
public:
    // audioSink: a gst-launch description of the output, e.g. "fakesink sync=true" so that
    // tests play in real time without a sound device. Empty picks the system's sound output.
    // make: where the pipeline comes from when the first file is loaded (the playback module,
    // PipelineModule.h, or PlaybinPipeline::Maker linked in).
    GstMediaEngine(PostToUiThread post, std::string audioSink, gst::PipelineMaker make);
    ~GstMediaEngine() override;

    GstMediaEngine(const GstMediaEngine&) = delete;
    GstMediaEngine& operator=(const GstMediaEngine&) = delete;

    void setFileName(const std::string& path) override;
    std::string fileName() const override;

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
