#pragma once

#include "core/Services.h"

#include <QStringList>

class QMessageBox;

namespace quavero {

// Message boxes, the input box and the file dialogs on Qt's own (non-native) widgets, so
// they look and behave the same on every desktop and can be driven by keys.
class QtDialogs final : public Dialogs {
public:
    QtDialogs();

    MsgResult messageBox(const std::string& text, const std::string& title, MsgButtons buttons,
                         MsgIcon icon) override;
    std::string inputBox(const std::string& prompt, const std::string& title,
                         const std::string& proposed) override;
    bool showOpen(CommonDialog& dialog) override;
    bool showSave(CommonDialog& dialog) override;
};

// The box the program shows: its text, title, buttons and icon.
void SetUpMessageBox(QMessageBox& box, const std::string& text, const std::string& title,
                     MsgButtons buttons, MsgIcon icon);

// "Description|patterns|…" as Qt's name filters: "Description (patterns)".
QStringList ToNameFilters(const std::string& filter);

}  // namespace quavero
