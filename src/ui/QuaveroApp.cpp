/*
 * Builds the Qt application, the media engine and the services, hands them to the Application
 * object and runs the event loop until it is told to exit. They are locals of one function and are
 * destroyed in reverse order, so a later one can refer to an earlier one.
 */
#include "ui/QuaveroApp.h"

#include "app/Application.h"
#include "core/ProgramFolders.h"
#include "engine/gst/GstMediaEngine.h"
#include "ui/GioShell.h"
#include "ui/PositionSlider.h"
#include "ui/QtDialogs.h"
#include "ui/QtHost.h"
#include "ui/QtPrinter.h"
#include "ui/QtServices.h"

#include <QApplication>

// Q_INIT_RESOURCE does not work inside a namespace, so this function stands outside quavero.
static void InitBuiltinPictures() { Q_INIT_RESOURCE(builtin); }

namespace quavero {

int RunQuavero(int argc, char** argv) {
    InitBuiltinPictures();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quavero"));
    // Closing the last window does not end the event loop; the callback given to Application below
    // does.
    QApplication::setQuitOnLastWindowClosed(false);
    UseWindowFont();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/builtin/quavero-48.png")));

    GstMediaEngine engine(QtPostToUiThread());
    QtDialogs dialogs;
    QtPrinter printer;
    GioShell shell;
    QtScreen screen;
    // Stays null until the host builds that control, so the lambdas capture it by reference and
    // see the later value.
    PositionSlider* slider = nullptr;
    QtHost host([&engine, &slider](Control& c, QWidget* parent) -> QWidget* {
        if (c.name() != "MediaPlayer1") return nullptr;
        slider = new PositionSlider(engine, parent);
        return slider;
    });

    // Where this build's form finds its pictures and keeps its data files.
    const ProgramFolders folders = FoldersOfThisBuild();
    Application app({engine, dialogs, printer, shell, screen, &host, folders,
                     [] { QCoreApplication::exit(0); }});
    // The position slider follows every state the engine reports.
    auto onState = engine.onPlayStateChange;
    // The handler already set is kept and runs first, before the slider is refreshed.
    engine.onPlayStateChange = [onState, &slider](std::int32_t o, std::int32_t n) {
        if (onState) onState(o, n);
        if (slider) slider->refresh();
    };

    app.main().attach();
    app.load();
    app.main().show();
    return QApplication::exec();
}

}  // namespace quavero
