#pragma once

// The speed element's place in the output: between the format filter and the levels only
// while the speed is not 1, taken in and out between two buffers on the streaming thread with
// nothing flushed, and the output after it kept one continuous stream for the sound output.

#include <gst/gst.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace quavero::gst {

class SpeedPath {
public:
    // Where the path changed: what the output had been given up to outAt (its stream time)
    // is followed by the stream from inAt (the format filter's stream time) at rate.
    struct Switch {
        GstClockTime outAt = 0;
        GstClockTime inAt = 0;
        double rate = 1.0;
        unsigned epoch = 0;  // the output's start it belongs to (epoch())
    };

    // format: the filter whose output goes on; first and last: the speed section's ends;
    // level: where the section's output and the direct path meet. switched runs on the
    // streaming thread.
    SpeedPath(GstElement* format, GstElement* first, GstElement* last, GstElement* level,
              std::function<void(const Switch&)> switched);
    ~SpeedPath();
    SpeedPath(const SpeedPath&) = delete;
    SpeedPath& operator=(const SpeedPath&) = delete;

    // While no buffer flows: the path for a speed, at once.
    void setNow(bool sped);
    // Any time: the path for a speed from the next buffer on. false when the path stays as
    // it is (nothing will be switched).
    bool set(bool sped);
    void setRate(double rate) { rate_ = rate; }
    // What the output has been given so far, in its stream time; NONE before the first buffer.
    GstClockTime given() const { return given_; }
    // The output starts afresh at a flush, and with reset() once no streaming thread is left.
    void reset();
    unsigned epoch() const { return epoch_; }

private:
    static GstPadProbeReturn OnFormat(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    GstPadProbeReturn onFormat(GstPad* pad, GstBuffer* buffer);
    void hold(GstBuffer* buffer, GstClockTime inAt);
    void replayFrom(GstPad* format, GstClockTime from);
    static GstPadProbeReturn OnLevel(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    GstPadProbeReturn onLevel(GstPad* pad, GstPadProbeInfo* info);
    void link(bool sped);

    GstPad* formatOut_;
    GstPad* firstIn_;
    GstPad* lastOut_;
    GstPad* levelIn_;
    std::function<void(const Switch&)> switched_;
    gulong formatProbe_ = 0;
    gulong levelProbe_ = 0;
    std::atomic<bool> wanted_{false};
    std::atomic<bool> linked_{false};
    std::atomic<double> rate_{1.0};
    std::atomic<GstClockTime> given_{GST_CLOCK_TIME_NONE};
    std::atomic<unsigned> epoch_{0};

    // The streaming thread's only (and reset's): the output's segment, where its next buffer
    // is due, and how far the path's own time stamps are moved to follow on from it.
    GstSegment out_{};
    bool segmented_ = false;
    GstClockTime next_ = GST_CLOCK_TIME_NONE;
    GstClockTimeDiff shift_ = 0;
    bool rebase_ = false;
    // While the speed element is in the path: what went into it lately, each at its stream
    // time, and how far into the stream its output has come.
    using BufferRef = std::unique_ptr<GstBuffer, void (*)(GstBuffer*)>;
    struct Held {
        BufferRef buffer;
        GstClockTime inAt;
    };
    std::deque<Held> held_;
    GstClockTime made_ = GST_CLOCK_TIME_NONE;
};

}  // namespace quavero::gst
