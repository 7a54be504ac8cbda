#include "ui/ControlBinder.h"

#include <QScrollBar>
#include <QSlider>

namespace quavero {

// A vertical range is a scroll bar, a horizontal one a slider with ten tick marks. It takes
// the keyboard's focus and arrow keys.
Bound BindScrollBar(RangeControl& range, BindSite& site) {
    QAbstractSlider* s;
    if (range.orientation == RangeControl::Orientation::Vertical) {
        s = new QScrollBar(Qt::Vertical, site.client());
    } else {
        auto* slider = new QSlider(Qt::Horizontal, site.client());
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval((range.max() - range.min()) / 10);
        s = slider;
    }
    s->setRange(range.min(), range.max());
    s->setSingleStep(range.smallChange());
    s->setPageStep(range.largeChange());
    s->setValue(range.value());
    s->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(s, &QAbstractSlider::valueChanged, site.window(), [&site, s, &range](int v) {
        if (site.detached() || site.syncing) return;
        range.userScroll(v);
        if (s->value() != range.value()) {
            const QSignalBlocker block(s);
            s->setValue(range.value());
        }
    });
    Bound b{s};
    b.mirror = [&site, s, &range](Prop p, int) {
        if (p != Prop::Value) return;
        site.syncing = true;
        s->setValue(range.value());
        site.syncing = false;
    };
    return b;
}

}  // namespace quavero
