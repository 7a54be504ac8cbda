#pragma once

#include <gst/gst.h>

#include <atomic>
#include <memory>

namespace quavero::gst {

// audiopanorama copies every buffer into a new one even at the centre, where it changes no
// sample. While the balance is centred and the stream is stereo (a mono stream is spread to
// both sides by it), the switch puts the element in passthrough, so that buffers go through
// it untouched. The switch is thrown on the streaming thread, just before a buffer enters
// the element, since GstBaseTransform reads the mode more than once per buffer.
class BalanceSwitch {
public:
    // Watches the element's input from now on; the element keeps the switch alive.
    static std::shared_ptr<BalanceSwitch> AttachTo(GstElement* panorama);

    // From the user-interface thread, after the element's panorama has been set.
    void setCentred(bool centred) { centred_.store(centred, std::memory_order_release); }

private:
    static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer data);

    std::atomic<bool> centred_{true};
    bool stereo_ = false;       // streaming thread only
    bool passthrough_ = false;  // streaming thread only
};

}  // namespace quavero::gst
