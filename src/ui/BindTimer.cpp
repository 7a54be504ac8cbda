#include "ui/ControlBinder.h"

#include <QTimer>
#include <QWidget>

namespace quavero {

// Runs while enabled with an interval; a written interval starts the count afresh. Precise,
// since a timer aimed at a moment must not fire late by the coarse slack. No widget.
Bound BindTimer(Timer& timer, BindSite& site) {
    auto* qt = new QTimer(site.window());
    qt->setTimerType(Qt::PreciseTimer);
    QObject::connect(qt, &QTimer::timeout, site.window(), [&site, &timer] {
        if (!site.detached()) timer.tick();
    });
    auto follow = [qt, &timer](bool restart) {
        const bool run = timer.enabled() && timer.interval() > 0;
        if (!run) qt->stop();
        else if (restart || !qt->isActive()) qt->start(timer.interval());
    };
    follow(false);
    Bound b;
    b.mirror = [follow](Prop p, int) {
        if (p == Prop::Enabled) follow(false);
        if (p == Prop::Interval) follow(true);
    };
    return b;
}

}  // namespace quavero
