#pragma once

#include "core/Form.h"
#include "ui/ControlBinder.h"
#include "ui/MenuBinder.h"

#include <QMainWindow>
#include <QMargins>
#include <functional>
#include <map>

class QAction;

namespace quavero {

// The real window of a window object: builds a widget for every control (by the binder of
// its kind) and every menu, mirrors their changes, and forwards clicks, keys, timer ticks and
// closing to the object.
class FormView : public QMainWindow {
    Q_OBJECT
public:
    using EngineSliderFactory = BindSite::EngineSliderFactory;

    FormView(Form& form, EngineSliderFactory engineSlider);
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
    using CaptionSize = std::function<QSize(int width)>;

    void buildControl(Control& c);
    void place(const Control& c, QWidget* w, const CaptionSize& captionSize);
    void mirrorForm(Prop p);
    void reportGeometry();
    QMargins outerMargins() const;

    Form* form_;
    QWidget* client_;
    BindSite site_;
    MenuBinder menus_{site_};
    QMargins expectedFrame_;
    std::map<const Control*, QWidget*> widgets_;
};

}  // namespace quavero
