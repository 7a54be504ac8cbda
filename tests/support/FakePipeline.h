#pragma once

// A Pipeline without GStreamer for the engine's state machine: it records each call, answers
// from values the test sets, fails where told, and posts the events the test raises through
// the same post function the real one uses.

#include "engine/EngineErrors.h"
#include "engine/Pipeline.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quavero::test {

// What the fake pipeline is told and what it answers; shared with the test, which keeps it
// when the engine makes and drops pipelines.
struct PipelineScript {
    std::vector<std::string> calls;
    std::function<void(const PipelineEvent&)> receive;
    std::uint64_t generation = 0;
    bool builtNow = false;
    bool filter = false;
    bool movedOn = false;
    int made = 0;
    // What the pipeline holds: the files named to follow, and the speed it plays at.
    std::vector<std::string> next;
    double tempo = 1.0;

    // Faults, each for the next call of its kind.
    std::optional<AppError> buildFails;
    std::optional<AppError> prerollFails;
    bool playRefused = false;
    std::optional<AppError> busError;

    std::optional<double> duration = 10.0;
    std::optional<double> at = 0.0;
    MediaTags tags{"Title", "Artist", "Album"};
    double amplitude = -1;
    bool muted = false;
    double panorama = 0;
};

class FakePipeline final : public Pipeline {
public:
    FakePipeline(std::shared_ptr<PipelineScript> script, PostToUiThread post) :
        s_(std::move(script)), post_(std::move(post)) {
        ++s_->made;
    }

    void setReceiver(std::function<void(const PipelineEvent&)> receive) override {
        s_->receive = std::move(receive);
    }
    bool built() const override { return s_->builtNow; }
    bool movedOn() const override { return s_->movedOn; }
    void build() override {
        s_->calls.push_back("build");
        if (s_->buildFails) {
            const AppError e = *s_->buildFails;
            s_->buildFails.reset();
            throw e;
        }
        s_->builtNow = true;
        s_->filter = false;
    }
    void shutdown() override {
        s_->calls.push_back("shutdown");
        s_->builtNow = false;
        ++s_->generation;
    }
    void drop() override {
        s_->calls.push_back("drop");
        s_->movedOn = false;
        s_->next.clear();
        ++s_->generation;
    }
    std::uint64_t generation() const override { return s_->generation; }
    void setUri(const std::string& path) override { s_->calls.push_back("uri " + path); }
    void setNext(const std::vector<std::string>& files) override {
        std::string call = "next";
        for (const auto& f : files) call += " " + f;
        s_->calls.push_back(call);
        s_->next = files;
    }
    void useFilterFor(double rate) override {
        if ((rate != 1.0) != s_->filter)
            s_->calls.push_back(rate != 1.0 ? "filter in" : "filter out");
        s_->filter = rate != 1.0;
        s_->tempo = rate;
    }
    void setTempo(double rate) override {
        s_->calls.push_back("tempo " + Number(rate));
        s_->filter = rate != 1.0;
        s_->tempo = rate;
    }
    void preroll(const std::string&) override {
        s_->calls.push_back("preroll");
        if (s_->prerollFails) {
            const AppError e = *s_->prerollFails;
            s_->prerollFails.reset();
            throw e;
        }
    }
    bool seek(double rate, double seconds) override {
        if (s_->movedOn) return false;
        s_->calls.push_back("seek " + Number(rate) + " " + Number(seconds));
        s_->at = seconds;
        return true;
    }
    bool setPlaying() override {
        s_->calls.push_back("playing");
        const bool ok = !s_->playRefused;
        s_->playRefused = false;
        return ok;
    }
    void setPausedAndSettle() override { s_->calls.push_back("paused"); }
    std::optional<double> position() const override { return s_->at; }
    std::optional<double> reportedDuration() const override { return s_->duration; }
    unsigned bitrate() const override { return 128000; }
    std::int64_t byteLength() const override { return 0; }
    MediaTags tags() const override { return s_->tags; }
    AppError takeBusError(const std::string& fallback, const std::string&) override {
        if (s_->busError) {
            const AppError e = *s_->busError;
            s_->busError.reset();
            return e;
        }
        return StateChangeError(fallback);
    }
    void setVolume(double amplitude, bool mute) override {
        s_->amplitude = amplitude;
        s_->muted = mute;
    }
    void setPanorama(double panorama) override { s_->panorama = panorama; }

    static std::string Number(double v) {
        std::string t = std::to_string(v);
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
        return t;
    }

private:
    std::shared_ptr<PipelineScript> s_;
    PostToUiThread post_;
};

// The UI thread's queue for the engine's posts and the pipeline's events, pumped by the test.
class PostQueue {
public:
    PostToUiThread poster() {
        return [this](std::function<void()> task) { tasks_.push_back(std::move(task)); };
    }
    void run() {
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
        }
    }

private:
    std::deque<std::function<void()>> tasks_;
};

// A maker of fake pipelines on the script; with missing set, it fails as a playback module
// that cannot be loaded does.
inline PipelineMaker FakePipelines(std::shared_ptr<PipelineScript> script, const bool* missing) {
    return [script, missing](PostToUiThread post, std::string) -> std::unique_ptr<Pipeline> {
        if (missing && *missing)
            throw InitFailedError("The playback module could not be loaded: no such file");
        return std::make_unique<FakePipeline>(script, std::move(post));
    };
}

}  // namespace quavero::test
