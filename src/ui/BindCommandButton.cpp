#include "ui/ControlBinder.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace quavero {

namespace {

bool IsReturn(const QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Return and Enter press the button that has the focus, as Space does; they reach the
// window's default button only where no push button has the focus.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride && IsReturn(static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        return QPushButton::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        if (!IsReturn(e)) {
            QPushButton::keyPressEvent(e);
            return;
        }
        // Held down, it presses once, as Space does.
        if (!e->isAutoRepeat()) click();
        e->accept();
    }
};

}  // namespace

// A push button; the window's default one is also pressed by Return and Enter where the focus
// is on no other push button.
Bound BindCommandButton(CommandButton& button, BindSite& site) {
    auto* pb = new PushButton(Q(button.caption()), site.client());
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
