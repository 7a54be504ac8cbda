#include "ui/ControlWidgets.h"

#include <QMouseEvent>
#include <QPixmap>

namespace quavero {

PictureBox::PictureBox(ImageBox& box, QWidget* parent) : QLabel(parent), box_(box) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAccessibleName(QString::fromStdString(box.toolTip()));
    showPicture();
}

void PictureBox::showPicture() {
    const std::string& file = box_.picture();
    QPixmap pm(file.empty() ? QStringLiteral(":/builtin/%1.png")
                                  .arg(QString::fromStdString(box_.builtinPicture()))
                            : QString::fromStdString(file));
    setPixmap(pm);
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    pressed_ = true;
    box_.mouseDown();
    e->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    const bool inside = rect().contains(e->position().toPoint());
    box_.mouseUp();
    // The object may have changed state during MouseUp; Click checks it again.
    if (wasPressed && inside) box_.click();
    e->accept();
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= box_.count()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return QString::fromStdString(box_.item(index.row()));
    return {};
}

QString ToWidgetText(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

std::string FromWidgetText(const QString& text) {
    QString s = text;
    s.replace(QChar('\n'), QStringLiteral("\r\n"));
    return s.toStdString();
}

}  // namespace quavero
