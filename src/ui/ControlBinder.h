#pragma once

#include "core/Controls.h"
#include "ui/QtString.h"

#include <QPalette>
#include <QSize>
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace quavero {

// What the binders of a window share: where their widgets go, and the window's two states
// that every forwarding of a widget's change must respect.
class BindSite {
public:
    // Makes the widget of the engine's position slider; without one the place stays bare.
    using EngineSliderFactory = std::function<QWidget*(QWidget* parent)>;

    BindSite(QWidget* window, QWidget* client, EngineSliderFactory engineSlider) :
        window_(window), client_(client), engineSlider_(std::move(engineSlider)) {}

    // The window: it owns the timers and shortcuts, and is the context of every connection.
    QWidget* window() const { return window_; }
    // The client area, the parent of the controls' widgets.
    QWidget* client() const { return client_; }
    const EngineSliderFactory& engineSlider() const { return engineSlider_; }

    // The window object is gone: its widgets forward nothing more.
    bool detached() const { return detached_; }
    void detach() { detached_ = true; }

    // Set while the binding itself writes a widget, whose change is then not the user's.
    bool syncing = false;

private:
    QWidget* window_;
    QWidget* client_;
    EngineSliderFactory engineSlider_;
    bool detached_ = false;
};

// What the binder of a control kind made. The window mirrors the properties every control
// has (visible, enabled, tool tip, geometry); `mirror` follows the kind's own.
struct Bound {
    Bound() = default;
    explicit Bound(QWidget* w) : widget(w) {}

    // The control's widget; none for a control that is no widget (a timer).
    QWidget* widget = nullptr;
    std::function<void(Prop, int index)> mirror;
    // The room the control's caption needs at a width (empty: none of its own); its place
    // then grows to show it whole.
    std::function<QSize(int width)> captionSize;
    // The kind follows its enabled state itself (a picture is never greyed).
    bool mirrorsEnabled = false;
    // The widget keeps the two colours the control names (a label), over the desktop's.
    bool keepsNamedColours = false;
};

// Builds the widget of any control by its kind.
Bound BindControl(Control& c, BindSite& site);

// One binder for each kind (in Bind<Kind>.cpp).
Bound BindLabel(Label& c, BindSite& site);
Bound BindImageBox(ImageBox& c, BindSite& site);
Bound BindListBox(ListBox& c, BindSite& site);
Bound BindTimer(Timer& c, BindSite& site);
Bound BindScrollBar(RangeControl& c, BindSite& site);
Bound BindTextBox(TextBox& c, BindSite& site);
Bound BindCheckBox(CheckBox& c, BindSite& site);
Bound BindCommandButton(CommandButton& c, BindSite& site);
Bound BindEngineSlider(EnginePositionSlider& c, BindSite& site);

// Helpers the binders and the window share.
void PaintColours(QWidget* w, QPalette::ColorRole backRole, Color back, Color fore);

}  // namespace quavero
