/*
 * Measures the primary screen in layout units, sets the application's font and passes functions to
 * the user-interface thread.
 */
#include "ui/QtServices.h"

#include "core/Control.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace quavero {

int QtScreen::widthUnits() const {
    return QGuiApplication::primaryScreen()->geometry().width() * kUnitsPerPixel;
}

int QtScreen::heightUnits() const {
    return QGuiApplication::primaryScreen()->geometry().height() * kUnitsPerPixel;
}

void UseWindowFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    QApplication::setFont(font);
}

PostToUiThread QtPostToUiThread() {
    return [](std::function<void()> fn) {
        // The function runs in the thread the application object lives in. It is queued even when
        // the caller is on that thread, so it does not run inside the caller's own call.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn),
                                  Qt::QueuedConnection);
    };
}

}  // namespace quavero
