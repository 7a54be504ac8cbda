#include "ui/ControlBinder.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace quavero {

// A push button; the window's default one is also pressed by Return and Enter.
Bound BindCommandButton(CommandButton& button, BindSite& site) {
    auto* pb = new QPushButton(Q(button.caption()), site.client());
    QObject::connect(pb, &QPushButton::clicked, site.window(), [&site, &button] {
        if (!site.detached()) button.click();
    });
    if (button.isDefault()) {
        pb->setDefault(true);
        for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* sc = new QShortcut(QKeySequence(key), site.window());
            QObject::connect(sc, &QShortcut::activated, pb, &QPushButton::click);
        }
    }
    return Bound(pb);
}

}  // namespace quavero
