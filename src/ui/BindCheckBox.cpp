#include "ui/ControlBinder.h"
#include "ui/ControlWidgets.h"

namespace quavero {

// The check mark belongs to the object: a click toggles the object, which the box shows.
Bound BindCheckBox(CheckBox& check, BindSite& site) {
    auto* box = new WrappingCheckBox(Q(check.caption()), site.client());
    box->setChecked(check.checked());
    QObject::connect(box, &QCheckBox::clicked, site.window(), [&site, box, &check] {
        if (site.detached()) return;
        check.userClick();
        const QSignalBlocker block(box);
        box->setChecked(check.checked());
    });
    Bound b{box};
    b.mirror = [box, &check](Prop p, int) {
        if (p != Prop::Checked) return;
        const QSignalBlocker block(box);
        box->setChecked(check.checked());
    };
    b.captionSize = [box](int width) { return QSize(0, box->heightForWidth(width)); };
    return b;
}

}  // namespace quavero
