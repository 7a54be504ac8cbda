#pragma once

#include "core/Controls.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProxyStyle>

namespace quavero {

inline int Px(int units) { return (units + kUnitsPerPixel / 2) / kUnitsPerPixel; }

// An image box: shows its picture file, or the picture stored with the window, and reports
// presses, releases and clicks to its object (which ignores them while disabled). One that
// acts as a button takes the keyboard's focus while enabled and is pressed with Space.
// The widget itself stays enabled so its picture is drawn as it is, never greyed.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    PictureBox(ImageBox& box, QWidget* parent);
    void showPicture();
    // The object's enabled state changed: focus and what assistive technology is told.
    void enabledChanged();
    // A press and release as by the mouse, for the keyboard and assistive technology.
    void press();
    const ImageBox& box() const { return box_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    ImageBox& box_;
    bool pressed_ = false;
    bool spaceDown_ = false;
};

// The rows of a list box, read straight from its object, so a long playlist costs no
// widget per row.
class ListBoxModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListBoxModel(ListBox& box, QObject* parent) : QAbstractListModel(parent), box_(box) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : box_.count();
    }
    // As QAbstractListModel's, without its two virtual calls: the list view asks for every
    // row's index when it lays out 100,000 rows.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex& parent = QModelIndex()) const override {
        return !parent.isValid() && column == 0 && row >= 0 && row < box_.count()
                       ? createIndex(row, column)
                       : QModelIndex();
    }
    QVariant data(const QModelIndex& index, int role) const override;
    void itemsReset() {
        beginResetModel();
        endResetModel();
    }
    // The rows from first on are new.
    void itemsAppended(int first) {
        beginInsertRows({}, first, box_.count() - 1);
        endInsertRows();
    }
    void itemRemoved(int row) {
        beginRemoveRows({}, row, row);
        endRemoveRows();
    }

private:
    ListBox& box_;
};

// List rows with the narrowest side margins the style allows, so the layout's narrow lists
// hold their longest rows in the desktop's wider face.
class NarrowRowStyle : public QProxyStyle {
    Q_OBJECT
public:
    NarrowRowStyle() : QProxyStyle(nullptr) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A check box whose caption wraps onto further lines when the box is taller than one line,
// so a long caption shows whole within its place.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A multi-line text box that the keyboard can also leave: Tab stays a character while it can
// be typed, and Ctrl+Tab (Ctrl+Shift+Tab back) moves the focus on, as in other desktops'
// text views; a locked box passes Tab itself on.
class TextBoxEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool event(QEvent* e) override;
};

// A message's or a printout's text as a widget shows it: one LF for each line end.
QString ToWidgetText(const std::string& text);

}  // namespace quavero
