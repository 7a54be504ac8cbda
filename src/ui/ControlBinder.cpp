/*
 * Finds the binder for a control's kind by double dispatch: the control accepts a Binders visitor,
 * and the overload it picks stores that binder's result in `bound` for BindControl to return.
 */
#include "ui/ControlBinder.h"

#include "ui/SystemColors.h"

#include <QWidget>

namespace quavero {

namespace {

class Binders final : public ControlVisitor {
public:
    explicit Binders(BindSite& site) : site_(site) {}
    Bound bound;

    void visit(Control&) override { bound.widget = new QWidget(site_.client()); }
    void visit(Label& c) override { bound = BindLabel(c, site_); }
    void visit(ImageBox& c) override { bound = BindImageBox(c, site_); }
    void visit(ListBox& c) override { bound = BindListBox(c, site_); }
    void visit(Timer& c) override { bound = BindTimer(c, site_); }
    void visit(RangeControl& c) override { bound = BindScrollBar(c, site_); }
    void visit(TextBox& c) override { bound = BindTextBox(c, site_); }
    void visit(CheckBox& c) override { bound = BindCheckBox(c, site_); }
    void visit(CommandButton& c) override { bound = BindCommandButton(c, site_); }
    void visit(EnginePositionSlider& c) override { bound = BindEngineSlider(c, site_); }

private:
    BindSite& site_;
};

}  // namespace

Bound BindControl(Control& c, BindSite& site) {
    Binders binders(site);
    c.accept(binders);
    // A member is not moved implicitly on return; without std::move the Bound and its
    // std::functions would be copied.
    return std::move(binders.bound);
}

void PaintColours(QWidget* w, QPalette::ColorRole backRole, Color back, Color fore) {
    QPalette p = w->palette();
    // Both colours are resolved against the application's palette, not `p`, whose back role is
    // already overwritten when `fore` is looked up.
    const QPalette desktop = QPalette();
    p.setColor(backRole, ToQColor(back, desktop));
    p.setColor(QPalette::WindowText, ToQColor(fore, desktop));
    w->setPalette(p);
}

Bound BindEngineSlider(EnginePositionSlider&, BindSite& site) {
    // The engine's widget follows the engine by itself.
    QWidget* w = site.engineSlider() ? site.engineSlider()(site.client()) : nullptr;
    // Never null: FormView::buildControl takes a null widget for a control without one, such as a
    // timer, and would not place it.
    return Bound(w ? w : new QWidget(site.client()));
}

}  // namespace quavero
