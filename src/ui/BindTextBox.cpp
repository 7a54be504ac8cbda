#include "ui/ControlBinder.h"
#include "ui/ControlWidgets.h"

#include <QTextDocument>

namespace quavero {

// A multi-line text box, read only when locked. The raw text keeps what the user sees
// (no-break spaces, line separators); the object keeps every character outside the edited
// part as it was.
Bound BindTextBox(TextBox& text, BindSite& site) {
    auto* edit = new TextBoxEdit(site.client());
    edit->setReadOnly(text.locked());
    edit->setTabChangesFocus(text.locked());
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setPlainText(QString::fromStdString(text.shownText()));
    QObject::connect(edit, &QPlainTextEdit::textChanged, site.window(), [&site, edit, &text] {
        if (site.detached() || site.syncing) return;
        text.userEdit(edit->document()->toRawText().toStdString());
    });
    Bound b{edit};
    b.mirror = [&site, edit, &text](Prop p, int) {
        if (p != Prop::Text) return;
        site.syncing = true;
        edit->setPlainText(QString::fromStdString(text.shownText()));
        site.syncing = false;
    };
    return b;
}

}  // namespace quavero
