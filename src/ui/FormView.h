#pragma once

#include "core/Form.h"

#include <QMainWindow>
#include <QMargins>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;

namespace quavero {

class MenuItem;

// The real window of a window object: builds a widget for every control and every menu,
// mirrors their changes, and forwards clicks, keys, timer ticks and closing to the object.
class FormView : public QMainWindow {
    Q_OBJECT
public:
    // Makes the widget of a control the generic builder does not know (e.g. the engine's
    // position slider); returns nullptr to fall back to the generic one.
    using SpecialWidget = std::function<QWidget*(Control&, QWidget* parent)>;

    FormView(Form& form, bool isMainWindow, const SpecialWidget& special);
    ~FormView() override;

    // The window object is gone: forward nothing more, and go away.
    void detach();
    Form* form() const { return form_; }
    QWidget* widgetFor(const Control& c) const;
    QAction* actionFor(const MenuItem& m) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void buildControl(Control& c, const SpecialWidget& special);
    void place(const Control& c, QWidget* w);
    void buildMenu(QMenu* menu, MenuItem& item, MenuItem* parent);
    void mirrorForm(Prop p);
    void syncMenuItem(MenuItem& item);
    void reportGeometry();
    QMargins outerMargins() const;
    bool effectivelyEnabled(const MenuItem& item) const;

    Form* form_;
    QWidget* client_;
    bool isMain_;
    bool syncing_ = false;
    QMargins expectedFrame_;
    std::vector<Control*> observed_;
    std::map<const Control*, QWidget*> widgets_;
    std::map<const MenuItem*, QAction*> actions_;
    std::map<const MenuItem*, MenuItem*> parents_;
};

}  // namespace quavero
