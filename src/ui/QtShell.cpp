#include "ui/QtShell.h"

#include <QDesktopServices>
#include <QUrl>

namespace quavero {

int QtShell::open(const std::string& target) {
    // Success is any code above 32; "no association" when the desktop has no handler.
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)))
               ? 42 : 31;
}

}  // namespace quavero
