/*
 * Describes a PictureBox to assistive technology through Qt's accessibility factories. Once
 * installed, the factory answers for picture boxes and returns null for other classes, which
 * leaves those to Qt's other factories. The role is fixed at construction, while state and actions
 * are read from the ImageBox at each query.
 */
#include "ui/AccessiblePicture.h"

#include "ui/ControlWidgets.h"

#include <QAccessibleWidget>

namespace quavero {

namespace {

class AccessiblePicture final : public QAccessibleWidget {
public:
    explicit AccessiblePicture(PictureBox* w) :
        QAccessibleWidget(w, w->box().actsAsButton ? QAccessible::Button : QAccessible::Graphic) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const ImageBox& b = picture()->box();
        // The widget stays enabled to draw its picture as it is; the object says.
        s.disabled = !b.enabled();
        s.focusable = b.actsAsButton && b.enabled();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled button offers no press, even though its widget stays enabled.
        if (picture()->box().actsAsButton && picture()->box().enabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name == pressAction() && picture()->box().actsAsButton) picture()->press();
        else QAccessibleWidget::doAction(name);
    }

private:
    PictureBox* picture() const { return static_cast<PictureBox*>(widget()); }
};

QAccessibleInterface* PictureFactory(const QString& className, QObject* object) {
    // Qt passes the meta-object's class name, so the namespace is part of it.
    if (className != QLatin1String("quavero::PictureBox")) return nullptr;
    auto* box = qobject_cast<PictureBox*>(object);
    return box ? new AccessiblePicture(box) : nullptr;
}

}  // namespace

void InstallPictureAccessibility() {
    // The static's initializer runs once, so repeated calls register one factory.
    static const bool installed = [] {
        QAccessible::installFactory(&PictureFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace quavero
