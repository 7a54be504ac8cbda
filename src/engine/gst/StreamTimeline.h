#pragma once

// The join's output as one stream: what every file adds to what is heard, and where.

#include <gst/gst.h>

#include <cstdint>
#include <functional>

namespace quavero::gst {

// Where a joined file's samples lie on the heard timeline, in nanoseconds of the stream that
// began it (the file loaded, or the one seeked in): its first sample at startsAt, and its own
// position p at p + offset.
struct JoinedFile {
    std::uint64_t entry = 0;
    GstClockTime startsAt = 0;
    GstClockTimeDiff offset = 0;
};

// A probe on the join's output. concat gives each file its own segment, placed after the one
// before; the chain after it (the resampler, the speed, the sound output) sees the stream
// that began the timeline as the only one: the later files' buffers are stamped on its
// segment, so their samples follow on without a new segment to start anything afresh.
// Touched only under the output pad's stream lock (its buffers, serialized events and the
// flush's end) and, with no streaming thread left, by reset().
class StreamTimeline {
public:
    // entryOf: which named file a pad of the join belongs to; entered: a file joined.
    StreamTimeline(GstElement* join, std::function<void(const JoinedFile&)> entered);
    // Watches the join's output from now on.
    void attach();
    void reset();

private:
    static GstPadProbeReturn OnOutput(GstPad*, GstPadProbeInfo* info, gpointer data);
    GstPadProbeReturn onOutput(GstPadProbeInfo* info);

    GstElement* join_;
    std::function<void(const JoinedFile&)> entered_;
    GstSegment heard_{};  // the segment of the stream that began the timeline
    bool begun_ = false;
    GstSegment joined_{};  // the segment of the file that joined last, its buffers restamped
    bool restamping_ = false;
    bool entering_ = false;  // a file has joined, its first buffer still to come
    std::uint64_t entry_ = 0;
};

// The entry a pad of the join was requested for.
void SetEntryOfPad(GstPad* pad, std::uint64_t entry);
std::uint64_t EntryOfPad(GstPad* pad);

}  // namespace quavero::gst
