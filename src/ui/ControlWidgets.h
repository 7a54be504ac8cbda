#pragma once

#include "core/Controls.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QLabel>

namespace quavero {

inline int Px(int units) { return (units + kUnitsPerPixel / 2) / kUnitsPerPixel; }

// An image box: shows its picture file, or the picture stored with the window, and reports
// presses, releases and clicks to its object (which ignores them while disabled).
class PictureBox : public QLabel {
    Q_OBJECT
public:
    PictureBox(ImageBox& box, QWidget* parent);
    void showPicture();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ImageBox& box_;
    bool pressed_ = false;
};

// The rows of a list box, read straight from its object, so a long playlist costs no
// widget per row.
class ListBoxModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListBoxModel(ListBox& box, QObject* parent) : QAbstractListModel(parent),
        box_(box) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : box_.count();
    }
    QVariant data(const QModelIndex& index, int role) const override;
    void itemsReset() { beginResetModel(); endResetModel(); }
    void itemAppended(int row) { beginInsertRows({}, row, row); endInsertRows(); }
    void itemRemoved(int row) { beginRemoveRows({}, row, row); endRemoveRows(); }

private:
    ListBox& box_;
};

// A check box whose caption wraps onto further lines when the box is taller than one line,
// so a long caption shows whole within its place.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A message's or a printout's text as a widget shows it: one LF for each line end.
QString ToWidgetText(const std::string& text);

}  // namespace quavero
