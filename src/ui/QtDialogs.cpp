#include "ui/QtDialogs.h"

#include "ui/ControlWidgets.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>

namespace quavero {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool ShowFileDialog(CommonDialog& d, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(nullptr, Q(d.dialogTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // Opening needs a file that already exists, while saving may name a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    const QStringList filters = ToNameFilters(d.filter);
    dialog.setNameFilters(filters);
    // The first entry is the one shown: for media files, every format at once.
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
    if (!d.defaultExt.empty()) dialog.setDefaultSuffix(Q(d.defaultExt));
    if (!d.fileName.empty()) dialog.selectFile(Q(d.fileName));
    // On cancel the function leaves d as it was, so the caller's earlier file name survives.
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return false;
    d.fileName = files.first().toStdString();
    return true;
}

}  // namespace

// Each of Qt's file dialogs, as it closes, writes its history, sidebar and view to Qt's
// settings in the user's profile (QtProject.conf), and nothing turns that off. This program
// keeps nothing in the profile, and its dialogs keep their file name themselves: the user's
// settings of this process lie in a folder that cannot be made, so Qt reads none and writes
// none.
QtDialogs::QtDialogs() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

QStringList ToNameFilters(const std::string& filter) {
    const QStringList parts = Q(filter).split(QChar('|'));
    QStringList out;
    // Takes the parts in pairs: "Music|*.mp3;*.wav|Text|*.txt" gives "Music (*.mp3 *.wav)" and
    // "Text (*.txt)". A last description without patterns is dropped, and an empty filter gives an
    // empty list.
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
    // As plain text, a message holding something like "<b>" shows it literally instead of being
    // taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon == MsgIcon::Question      ? QMessageBox::Question
                : icon == MsgIcon::Information ? QMessageBox::Information
                                               : QMessageBox::NoIcon);
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter answers Yes, while Escape or closing the window answers No.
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
    QString text = QInputDialog::getText(nullptr, Q(title), ToWidgetText(prompt), QLineEdit::Normal,
                                         Q(proposed), &ok);
    // Cancelling and accepting an empty text both return an empty string.
    return ok ? text.toStdString() : std::string();
}

bool QtDialogs::showOpen(CommonDialog& dialog) {
    return ShowFileDialog(dialog, QFileDialog::AcceptOpen);
}

bool QtDialogs::showSave(CommonDialog& dialog) {
    return ShowFileDialog(dialog, QFileDialog::AcceptSave);
}

}  // namespace quavero
