#pragma once

// Decides each join as late as the sound output allows. The queue at the output chain's
// entry and the sound output are each fed up to 200 ms ahead of what is heard, and concat
// switches to the next file when the file before has passed it: so a file's end is held back
// at the join until the queue has emptied into the output and what the output holds has
// played down to a few tens of milliseconds. A change of the list, the selection or Repeat
// made until then still names the file that follows. The output's buffer stays as deep as it
// is everywhere else, so playing wakes the program and the sound server no more often.

#include <gst/gst.h>

#include <memory>

namespace quavero::gst {

class JoinHold {
public:
    // queue: the queue between the join and the output, emptied into it by the output's
    // thread; outputEntry: where the stream enters the output (after the speed), on a chain
    // whose output keeps to the clock.
    JoinHold(GstElement* queue, GstPad* outputEntry);
    ~JoinHold();
    JoinHold(const JoinHold&) = delete;
    JoinHold& operator=(const JoinHold&) = delete;

    // Holds the end of the file that reaches the join through joinPad, a pad of concat.
    void watch(GstPad* joinPad) const;

    // How much of the file before the output holds at least when the next file is decided.
    static constexpr GstClockTime kLeftAtJoin = 60 * GST_MSECOND;

    // What the output has been fed: the running time up to which it holds the stream. Written
    // on the output's streaming thread, read where a file's end reaches the join.
    struct Fed;

private:
    std::shared_ptr<Fed> fed_;
    GstPad* entry_;
    gulong probe_ = 0;
};

}  // namespace quavero::gst
