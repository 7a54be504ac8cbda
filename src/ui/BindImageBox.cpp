#include "ui/ControlBinder.h"
#include "ui/ControlWidgets.h"

namespace quavero {

// The picture widget follows its object's enabled state itself: it is never greyed.
Bound BindImageBox(ImageBox& img, BindSite& site) {
    auto* pb = new PictureBox(img, site.client());
    Bound b{pb};
    b.mirrorsEnabled = true;
    b.mirror = [pb](Prop p, int) {
        if (p == Prop::Picture) pb->showPicture();
        if (p == Prop::Enabled) pb->enabledChanged();
    };
    return b;
}

}  // namespace quavero
