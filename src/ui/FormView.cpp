#include "ui/FormView.h"

#include "ui/ControlWidgets.h"
#include "ui/SystemColors.h"
#include "ui/WindowFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace quavero {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QRect PxRect(const Rect& r) { return {Px(r.left), Px(r.top), Px(r.width), Px(r.height)}; }

void PaintColours(QWidget* w, QPalette::ColorRole backRole, Color back, Color fore) {
    QPalette p = w->palette();
    const QPalette desktop = QPalette();
    p.setColor(backRole, ToQColor(back, desktop));
    p.setColor(QPalette::WindowText, ToQColor(fore, desktop));
    w->setPalette(p);
}

// The room a control's caption needs at a width: a label's text, a check box's caption,
// a list's longest row. Empty for controls whose caption is not theirs to show.
QSize CaptionSize(QWidget* w, int width) {
    if (qobject_cast<PictureBox*>(w)) return {};
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        return l->wordWrap() ? QSize(0, l->heightForWidth(width)) : l->sizeHint();
    }
    if (auto* b = qobject_cast<WrappingCheckBox*>(w)) return QSize(0, b->heightForWidth(width));
    if (auto* v = qobject_cast<QListView*>(w)) {
        if (!v->model() || v->model()->rowCount() == 0) return {};
        return QSize(v->sizeHintForColumn(0) + 2 * v->frameWidth(), 0);
    }
    return {};
}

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

FormView::FormView(Form& form, bool isMainWindow, const SpecialWidget& special) :
    QMainWindow(nullptr), form_(&form), isMain_(isMainWindow) {
    setObjectName(Q(form.name()));
    setAttribute(Qt::WA_DeleteOnClose, false);
    Qt::WindowFlags flags = (isMainWindow || form.showInTaskbar ? Qt::Window : Qt::Tool) |
                            Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (form.minButton) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(Q(form.caption()));
    // The window shows the application's icon (set once at start): a picture decoded per
    // window would cost every window's start.

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(Px(form.clientWidth()), Px(form.clientHeight()));
    client_->setAutoFillBackground(true);
    PaintColours(client_, QPalette::Window, form.backColor(), kSysButtonText);
    setCentralWidget(client_);

    for (MenuItem* top : form.menuBar) {
        QMenu* menu = menuBar()->addMenu(Q(top->caption()));
        actions_[top] = menu->menuAction();
        buildMenu(menu, *top, nullptr);
        observed_.push_back(top);
        top->setListener([this, top](Prop, int) { syncMenuItem(*top); });
    }
    for (Control* c : form.controls) buildControl(*c, special);

    form.setListener([this](Prop p, int) { mirrorForm(p); });
    observed_.push_back(&form);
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
    hide();
    // The controls die with their window object; nothing more may reach them.
    for (auto& [control, w] : widgets_) w->blockSignals(true);
    for (auto& [item, action] : actions_) action->blockSignals(true);
    const auto timers = findChildren<QTimer*>();
    for (QTimer* t : timers) t->stop();
}

QWidget* FormView::widgetFor(const Control& c) const {
    auto it = widgets_.find(&c);
    return it == widgets_.end() ? nullptr : it->second;
}

QAction* FormView::actionFor(const MenuItem& m) const {
    auto it = actions_.find(&m);
    return it == actions_.end() ? nullptr : it->second;
}

bool FormView::effectivelyEnabled(const MenuItem& item) const {
    for (const MenuItem* m = &item; m;) {
        if (!m->enabled()) return false;
        auto it = parents_.find(m);
        m = it == parents_.end() ? nullptr : it->second;
    }
    return true;
}

void FormView::buildMenu(QMenu* menu, MenuItem& parentItem, MenuItem* grandParent) {
    if (grandParent) parents_[&parentItem] = grandParent;
    for (MenuItem* item : parentItem.children()) {
        parents_[item] = &parentItem;
        if (item->isSeparator()) {
            actions_[item] = menu->addSeparator();
            continue;
        }
        QAction* action;
        if (!item->children().empty()) {
            QMenu* sub = menu->addMenu(Q(item->caption()));
            action = sub->menuAction();
            actions_[item] = action;
            buildMenu(sub, *item, &parentItem);
        } else {
            action = menu->addAction(Q(item->caption()));
            actions_[item] = action;
            action->setCheckable(item->checkable);
            if (!item->shortcut().empty()) {
                action->setShortcut(QKeySequence(Q(item->shortcut())));
                action->setShortcutContext(Qt::WindowShortcut);
            }
            connect(action, &QAction::triggered, this, [this, item] {
                if (!form_) return;
                syncMenuItem(*item);  // the check mark belongs to the object, not the click
                if (effectivelyEnabled(*item)) item->click();
            });
        }
        observed_.push_back(item);
        item->setListener([this, item](Prop, int) { syncMenuItem(*item); });
        syncMenuItem(*item);
    }
}

void FormView::syncMenuItem(MenuItem& item) {
    QAction* action = actionFor(item);
    if (!action) return;
    const QSignalBlocker block(action);
    action->setText(Q(item.caption()));
    action->setChecked(item.checked());
    action->setVisible(item.visible());
    action->setEnabled(effectivelyEnabled(item));
    for (MenuItem* child : item.children()) syncMenuItem(*child);
}

void FormView::buildControl(Control& c, const SpecialWidget& special) {
    QWidget* w = special ? special(c, client_) : nullptr;
    std::function<void(Prop, int)> mirror;

    if (w) {
        // The special widget mirrors itself.
    } else if (auto* img = dynamic_cast<ImageBox*>(&c)) {
        auto* pb = new PictureBox(*img, client_);
        w = pb;
        mirror = [pb](Prop p, int) {
            if (p == Prop::Picture) pb->showPicture();
        };
    } else if (auto* lbl = dynamic_cast<Label*>(&c)) {
        auto* ql = new QLabel(Q(lbl->caption()), client_);
        w = ql;
        ql->setAlignment((lbl->centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        ql->setWordWrap(lbl->wordWrap);
        ql->setTextFormat(Qt::PlainText);
        ql->setAutoFillBackground(true);
        if (lbl->fontSize > 0) {
            QFont f = ql->font();
            f.setPointSizeF(lbl->fontSize);
            ql->setFont(f);
        }
        PaintColours(ql, QPalette::Window, lbl->backColor(), lbl->foreColor());
        mirror = [ql, lbl](Prop p, int) {
            if (p == Prop::Caption) ql->setText(Q(lbl->caption()));
            if (p == Prop::BackColor || p == Prop::ForeColor)
                PaintColours(ql, QPalette::Window, lbl->backColor(), lbl->foreColor());
        };
    } else if (auto* range = dynamic_cast<RangeControl*>(&c)) {
        const bool vertical = c.name().rfind("vsc", 0) == 0;
        QAbstractSlider* s;
        if (vertical) {
            s = new QScrollBar(Qt::Vertical, client_);
        } else {
            auto* slider = new QSlider(Qt::Horizontal, client_);
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setTickInterval((range->max() - range->min()) / 10);
            s = slider;
        }
        w = s;
        s->setRange(range->min(), range->max());
        s->setSingleStep(range->smallChange());
        s->setPageStep(range->largeChange());
        s->setValue(range->value());
        // A screen reader names it by its tool tip, else by its name without the prefix
        // ("vscVolume" reads "Volume"); it takes the keyboard's focus and arrow keys.
        s->setAccessibleName(Q(c.toolTip().empty() ? c.name().substr(3) : c.toolTip()));
        s->setFocusPolicy(Qt::StrongFocus);
        connect(s, &QAbstractSlider::valueChanged, this, [this, s, range](int v) {
            if (!form_ || syncing_) return;
            range->userScroll(v);
            if (s->value() != range->value()) {
                const QSignalBlocker block(s);
                s->setValue(range->value());
            }
        });
        mirror = [this, s, range](Prop p, int) {
            if (p != Prop::Value) return;
            syncing_ = true;
            s->setValue(range->value());
            syncing_ = false;
        };
    } else if (auto* list = dynamic_cast<ListBox*>(&c)) {
        auto* view = new QListView(client_);
        auto* rowStyle = new NarrowRowStyle;
        rowStyle->setParent(view);
        view->setStyle(rowStyle);
        auto* model = new ListBoxModel(*list, view);
        view->setModel(model);
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        w = view;
        auto showSelection = [this, view, model, list] {
            syncing_ = true;
            if (list->listIndex() < 0) {
                view->selectionModel()->clearSelection();
                view->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
            } else {
                QModelIndex i = model->index(list->listIndex());
                view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
                view->scrollTo(i);
            }
            syncing_ = false;
        };
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, list](const QModelIndex& cur) {
                    if (!form_ || syncing_) return;
                    list->userSelect(cur.isValid() ? cur.row() : -1);
                });
        connect(view, &QListView::doubleClicked, this, [this, list] {
            if (form_) list->dblClick();
        });
        mirror = [model, showSelection](Prop p, int index) {
            switch (p) {
            case Prop::ItemsReset:
                model->itemsReset();
                showSelection();
                break;
            case Prop::ItemAppended: model->itemAppended(index); break;
            case Prop::ItemRemoved:
                model->itemRemoved(index);
                showSelection();
                break;
            case Prop::Selection: showSelection(); break;
            default: break;
            }
        };
        if (list->count() > 0) model->itemsReset();
    } else if (auto* text = dynamic_cast<TextBox*>(&c)) {
        auto* edit = new TextBoxEdit(client_);
        w = edit;
        edit->setReadOnly(text->locked());
        edit->setTabChangesFocus(text->locked());
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setPlainText(QString::fromStdString(text->shownText()));
        // The raw text keeps what the user sees (no-break spaces, line separators); the
        // object keeps every character outside the edited part as it was.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, text] {
            if (!form_ || syncing_) return;
            text->userEdit(edit->document()->toRawText().toStdString());
        });
        mirror = [this, edit, text](Prop p, int) {
            if (p != Prop::Text) return;
            syncing_ = true;
            edit->setPlainText(QString::fromStdString(text->shownText()));
            syncing_ = false;
        };
    } else if (auto* check = dynamic_cast<CheckBox*>(&c)) {
        auto* box = new WrappingCheckBox(Q(check->caption()), client_);
        w = box;
        box->setChecked(check->checked());
        connect(box, &QCheckBox::clicked, this, [this, box, check] {
            if (!form_) return;
            check->userClick();
            const QSignalBlocker block(box);
            box->setChecked(check->checked());
        });
        mirror = [box, check](Prop p, int) {
            if (p != Prop::Checked) return;
            const QSignalBlocker block(box);
            box->setChecked(check->checked());
        };
    } else if (auto* button = dynamic_cast<CommandButton*>(&c)) {
        auto* pb = new QPushButton(Q(button->caption()), client_);
        w = pb;
        connect(pb, &QPushButton::clicked, this, [this, button] {
            if (form_) button->click();
        });
        if (button->isDefault()) {
            pb->setDefault(true);
            for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
                auto* sc = new QShortcut(QKeySequence(key), this);
                connect(sc, &QShortcut::activated, pb, &QPushButton::click);
            }
        }
    } else if (auto* timer = dynamic_cast<Timer*>(&c)) {
        // Runs while enabled with an interval; a written interval starts the count afresh.
        // Precise, since a timer aimed at a moment must not fire late by the coarse slack.
        auto* qt = new QTimer(this);
        qt->setTimerType(Qt::PreciseTimer);
        connect(qt, &QTimer::timeout, this, [this, timer] {
            if (form_) timer->tick();
        });
        auto follow = [qt, timer](bool restart) {
            const bool run = timer->enabled() && timer->interval() > 0;
            if (!run) qt->stop();
            else if (restart || !qt->isActive()) qt->start(timer->interval());
        };
        follow(false);
        observed_.push_back(&c);
        c.setListener([follow](Prop p, int) {
            if (p == Prop::Enabled) follow(false);
            if (p == Prop::Interval) follow(true);
        });
        return;
    } else {
        w = new QWidget(client_);
    }

    w->setObjectName(Q(c.name()));
    ShowOwnColours(w, dynamic_cast<Label*>(&c) != nullptr);
    place(c, w);
    w->setToolTip(Q(c.toolTip()));
    if (!c.spokenName.empty()) w->setAccessibleName(Q(c.spokenName));
    else if (!c.toolTip().empty() && w->accessibleName().isEmpty())
        w->setAccessibleName(Q(c.toolTip()));
    w->setVisible(c.visible());
    if (!dynamic_cast<ImageBox*>(&c)) w->setEnabled(c.enabled());
    widgets_[&c] = w;

    observed_.push_back(&c);
    c.setListener([this, w, &c, mirror](Prop p, int index) {
        switch (p) {
        case Prop::Enabled:
            if (auto* pb = qobject_cast<PictureBox*>(w)) pb->enabledChanged();
            else w->setEnabled(c.enabled());
            break;
        case Prop::Visible: w->setVisible(c.visible()); break;
        case Prop::ToolTip: w->setToolTip(Q(c.toolTip())); break;
        case Prop::Geometry: place(c, w); break;
        default: break;
        }
        if (mirror) mirror(p, index);
        if (p == Prop::Caption) place(c, w);
    });
}

void FormView::place(const Control& c, QWidget* w) {
    // Controls reaching past the client area are cut at its edge, as the window shows them.
    const QRect area(QPoint(0, 0), client_->size());
    QRect r = PxRect(c.geometry()).intersected(area);
    const auto* list = dynamic_cast<const ListBox*>(&c);
    const QSize need = list && !list->rowsFitWidth ? QSize() : CaptionSize(w, r.width());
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
        if (!syncing_) move(Px(form_->left()), Px(form_->top()));
        break;
    case Prop::Visible:
        if (form_->visible()) {
            move(Px(form_->left()), Px(form_->top()));
            show();
            reportGeometry();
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
    syncing_ = true;
    Rect r = form_->geometry();
    r.width = outer.width() * kUnitsPerPixel;
    r.height = outer.height() * kUnitsPerPixel;
    if (isVisible()) {
        const QRect frame = frameGeometry();
        r.left = frame.left() * kUnitsPerPixel;
        r.top = frame.top() * kUnitsPerPixel;
    }
    form_->setGeometry(r);
    syncing_ = false;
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
