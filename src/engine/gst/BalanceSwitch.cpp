/*
 * Moves the element in and out of passthrough from a probe on its sink pad. Caps events record
 * whether the stream is stereo, and each buffer or buffer list that follows weighs that against
 * the flag set by the user interface. The element is touched only when the outcome differs from
 * the mode last set.
 */
#include "engine/gst/BalanceSwitch.h"

#include <gst/base/gstbasetransform.h>

namespace quavero::gst {

std::shared_ptr<BalanceSwitch> BalanceSwitch::AttachTo(GstElement* panorama) {
    auto self = std::make_shared<BalanceSwitch>();
    GstPad* pad = gst_element_get_static_pad(panorama, "sink");
    // The probe holds its own heap-allocated shared_ptr, deleted by the destroy callback when the
    // probe goes, so OnData's data stays valid after the caller drops its copy.
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &BalanceSwitch::OnData, new std::shared_ptr<BalanceSwitch>(self),
                      [](gpointer p) { delete static_cast<std::shared_ptr<BalanceSwitch>*>(p); });
    gst_object_unref(pad);
    return self;
}

GstPadProbeReturn BalanceSwitch::OnData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    BalanceSwitch& self = **static_cast<std::shared_ptr<BalanceSwitch>*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            gint channels = 0;
            self.stereo_ =
                    gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &channels) &&
                    channels == 2;
        }
        return GST_PAD_PROBE_OK;
    }
    // Until caps arrive stereo_ is false, so no passthrough is asked for.
    const bool wanted = self.stereo_ && self.centred_.load(std::memory_order_acquire);
    if (wanted != self.passthrough_) {
        GstElement* element = gst_pad_get_parent_element(pad);
        gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(element), wanted);
        gst_object_unref(element);
        self.passthrough_ = wanted;
    }
    return GST_PAD_PROBE_OK;
}

}  // namespace quavero::gst
