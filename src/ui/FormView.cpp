#include "ui/FormView.h"

#include "ui/ControlWidgets.h"
#include "ui/SystemColors.h"
#include "ui/WindowFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace quavero {

namespace {

QRect PxRect(const Rect& r) { return {Px(r.left), Px(r.top), Px(r.width), Px(r.height)}; }

// A control draws in its own colours, never in its window's: the desktop's, all of them
// fixed on the control so a window's colour cannot seep in, over a background of its own.
// Labels then keep the two colours they name.
void ShowOwnColours(QWidget* w, bool isLabel) {
    QPalette own = QApplication::palette(w);
    own.setResolveMask(~QPalette::ResolveMask(0));
    if (isLabel) {
        const QPalette named = w->palette();
        own.setColor(QPalette::Window, named.color(QPalette::Window));
        own.setColor(QPalette::WindowText, named.color(QPalette::WindowText));
    }
    w->setPalette(own);
    w->setAutoFillBackground(true);
}

}  // namespace

FormView::FormView(Form& form, EngineSliderFactory engineSlider) :
    QMainWindow(nullptr),
    form_(&form),
    client_(new QWidget(this)),
    site_(this, client_, std::move(engineSlider)) {
    setObjectName(Q(form.name()));
    setAttribute(Qt::WA_DeleteOnClose, false);
    Qt::WindowFlags flags = (form.isMainWindow || form.showInTaskbar ? Qt::Window : Qt::Tool) |
                            Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (form.minButton) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(Q(form.caption()));
    // The window shows the application's icon (set once at start): a picture decoded per
    // window would cost every window's start.

    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(Px(form.clientWidth()), Px(form.clientHeight()));
    client_->setAutoFillBackground(true);
    PaintColours(client_, QPalette::Window, form.backColor(), kSysButtonText);
    setCentralWidget(client_);

    menus_.bind(menuBar(), form.menuBar);
    for (Control* c : form.controls) buildControl(*c);
    if (form.escapeCloses) {
        // The same request as the close box's, so the window's closing steps decide.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, &QWidget::close);
    }

    form.setListener([this](Prop p, int) { mirrorForm(p); });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // Placed by its outer size, so the frame must be known before the window appears.
    expectedFrame_ = ExpectedFrame(this);
    reportGeometry();
}

FormView::~FormView() { detach(); }

void FormView::detach() {
    if (!form_) return;
    form_ = nullptr;
    site_.detach();
    hide();
    // The controls die with their window object; nothing more may reach them.
    for (auto& [control, w] : widgets_) w->blockSignals(true);
    menus_.detach();
    const auto timers = findChildren<QTimer*>();
    for (QTimer* t : timers) t->stop();
}

QWidget* FormView::widgetFor(const Control& c) const {
    auto it = widgets_.find(&c);
    return it == widgets_.end() ? nullptr : it->second;
}

QAction* FormView::actionFor(const MenuItem& m) const { return menus_.actionFor(m); }

void FormView::buildControl(Control& c) {
    Bound bound = BindControl(c, site_);
    auto mirror = std::move(bound.mirror);
    QWidget* w = bound.widget;
    if (!w) {
        // A control with no widget (a timer) follows its changes in its binder alone.
        if (mirror) c.setListener(std::move(mirror));
        return;
    }

    w->setObjectName(Q(c.name()));
    ShowOwnColours(w, bound.keepsNamedColours);
    const CaptionSize captionSize = std::move(bound.captionSize);
    place(c, w, captionSize);
    w->setToolTip(Q(c.toolTip()));
    // A widget that names itself (a picture by its tool tip, the engine's slider) keeps its
    // name unless the control states one.
    if (!c.accessibleName.empty()) w->setAccessibleName(Q(c.accessibleName));
    else if (!c.toolTip().empty() && w->accessibleName().isEmpty())
        w->setAccessibleName(Q(c.toolTip()));
    if (!c.accessibleDescription().empty())
        w->setAccessibleDescription(Q(c.accessibleDescription()));
    w->setVisible(c.visible());
    const bool mirrorsEnabled = bound.mirrorsEnabled;
    if (!mirrorsEnabled) w->setEnabled(c.enabled());
    widgets_[&c] = w;

    c.setListener([this, w, &c, mirror, captionSize, mirrorsEnabled](Prop p, int index) {
        switch (p) {
        case Prop::Enabled:
            if (!mirrorsEnabled) w->setEnabled(c.enabled());
            break;
        case Prop::Visible: w->setVisible(c.visible()); break;
        case Prop::ToolTip: w->setToolTip(Q(c.toolTip())); break;
        case Prop::Description: w->setAccessibleDescription(Q(c.accessibleDescription())); break;
        case Prop::Geometry: place(c, w, captionSize); break;
        default: break;
        }
        if (mirror) mirror(p, index);
        if (p == Prop::Caption) place(c, w, captionSize);
    });
}

void FormView::place(const Control& c, QWidget* w, const CaptionSize& captionSize) {
    // Controls reaching past the client area are cut at its edge, as the window shows them.
    const QRect area(QPoint(0, 0), client_->size());
    QRect r = PxRect(c.geometry()).intersected(area);
    const QSize need = captionSize ? captionSize(r.width()) : QSize();
    if (need.height() > r.height() || need.width() > r.width()) {
        // The desktop's face is wider than the one the layout was drawn for: a caption that
        // needs more room takes it below (or right of) its place, up to the next control.
        int bottom = area.bottom() + 1;
        int right = area.right() + 1;
        for (const Control* o : form_->controls) {
            const QRect q = PxRect(o->geometry());
            if (o == &c || q.isEmpty()) continue;
            const bool besideColumn = q.left() <= r.right() && q.right() >= r.left();
            const bool besideRow = q.top() <= r.bottom() && q.bottom() >= r.top();
            if (besideColumn && q.bottom() > r.bottom())
                bottom = std::min(bottom, std::max(q.top(), r.bottom() + 1));
            if (besideRow && q.right() > r.right())
                right = std::min(right, std::max(q.left(), r.right() + 1));
        }
        r.setHeight(std::clamp(need.height(), r.height(), bottom - r.top()));
        r.setWidth(std::clamp(need.width(), r.width(), right - r.left()));
    }
    w->setGeometry(r);
}

void FormView::mirrorForm(Prop p) {
    if (!form_) return;
    switch (p) {
    case Prop::Caption: setWindowTitle(Q(form_->caption())); break;
    case Prop::BackColor:
        PaintColours(client_, QPalette::Window, form_->backColor(), kSysButtonText);
        break;
    case Prop::Geometry:
        if (!site_.syncing) move(Px(form_->left()), Px(form_->top()));
        break;
    case Prop::Visible:
        if (form_->visible()) {
            move(Px(form_->left()), Px(form_->top()));
            show();
            reportGeometry();
            // A secondary window opens to be used from the keyboard at once; some window
            // managers give a utility window the focus only when it asks for it.
            if (!form_->isMainWindow) {
                raise();
                activateWindow();
            }
        } else {
            hide();
        }
        break;
    case Prop::Activate:
        show();
        raise();
        activateWindow();
        break;
    default: break;
    }
}

QMargins FormView::outerMargins() const {
    const QRect f = frameGeometry();
    const QRect g = geometry();
    const QMargins real(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                        f.bottom() - g.bottom());
    // Until the window manager has framed the shown window, the frame it announced.
    return isVisible() && !real.isNull() ? real : expectedFrame_;
}

void FormView::reportGeometry() {
    if (!form_) return;
    const QMargins m = outerMargins();
    const QSize outer = (isVisible() ? size() : sizeHint()).grownBy(m);
    site_.syncing = true;
    Rect r = form_->geometry();
    r.width = outer.width() * kUnitsPerPixel;
    r.height = outer.height() * kUnitsPerPixel;
    if (isVisible()) {
        const QRect frame = frameGeometry();
        r.left = frame.left() * kUnitsPerPixel;
        r.top = frame.top() * kUnitsPerPixel;
    }
    form_->setGeometry(r);
    site_.syncing = false;
}

void FormView::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    // The user moved the window, or the window system placed it.
    if (isVisible()) reportGeometry();
}

void FormView::closeEvent(QCloseEvent* e) {
    if (!form_) {
        e->accept();
        return;
    }
    Form* form = form_;
    // The object decides; it may be gone when close() returns.
    if (form->close()) e->accept();
    else e->ignore();
}

}  // namespace quavero
