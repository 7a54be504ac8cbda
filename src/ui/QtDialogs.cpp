#include "ui/QtDialogs.h"

#include "ui/ControlWidgets.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace quavero {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void ShowFileDialog(CommonDialog& d, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(nullptr, Q(d.dialogTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilters(ToNameFilters(d.filter));
    if (!d.defaultExt.empty()) dialog.setDefaultSuffix(Q(d.defaultExt));
    if (!d.fileName.empty()) dialog.selectFile(Q(d.fileName));
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) d.fileName = files.first().toStdString();
}

}  // namespace

QStringList ToNameFilters(const std::string& filter) {
    const QStringList parts = Q(filter).split(QChar('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QChar(';'), QChar(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return out;
}

void SetUpMessageBox(QMessageBox& box, const std::string& text, const std::string& title,
                     MsgButtons buttons, MsgIcon icon) {
    box.setWindowTitle(Q(title));
    box.setText(ToWidgetText(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon == MsgIcon::Question      ? QMessageBox::Question
                : icon == MsgIcon::Information ? QMessageBox::Information
                                               : QMessageBox::NoIcon);
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
}

MsgResult QtDialogs::messageBox(const std::string& text, const std::string& title,
                                MsgButtons buttons, MsgIcon icon) {
    QMessageBox box;
    SetUpMessageBox(box, text, title, buttons, icon);
    const int pressed = box.exec();
    if (buttons == MsgButtons::YesNo)
        return pressed == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
    return MsgResult::Ok;
}

std::string QtDialogs::inputBox(const std::string& prompt, const std::string& title,
                                const std::string& proposed) {
    bool ok = false;
    QString text = QInputDialog::getText(nullptr, Q(title), ToWidgetText(prompt),
                                         QLineEdit::Normal, Q(proposed), &ok);
    return ok ? text.toStdString() : std::string();
}

void QtDialogs::showOpen(CommonDialog& dialog) { ShowFileDialog(dialog, QFileDialog::AcceptOpen); }

void QtDialogs::showSave(CommonDialog& dialog) { ShowFileDialog(dialog, QFileDialog::AcceptSave); }

}  // namespace quavero
