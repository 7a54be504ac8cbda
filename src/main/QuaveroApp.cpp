#include "main/QuaveroApp.h"

#include "app/Application.h"
#include "app/MediaControls.h"
#include "context/EngineFollowers.h"
#include "core/ProgramFolders.h"
#include "engine/PipelineEngine.h"
#include "engine/PipelineModule.h"
#include "engine/TrackDetailsModule.h"
#include "ui/CommandLine.h"
#include "ui/DropTarget.h"
#include "ui/GioShell.h"
#include "ui/MprisService.h"
#include "ui/PositionSlider.h"
#include "ui/QtDialogs.h"
#include "ui/QtHost.h"
#include "ui/QtPictureDecoder.h"
#include "ui/QtPrinter.h"
#include "ui/QtServices.h"
#include "ui/SessionEnd.h"
#include "ui/SingleInstance.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

static void InitBuiltinPictures() { Q_INIT_RESOURCE(builtin); }

namespace quavero {

namespace {

void NameTheApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Quavero"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUAVERO_VERSION));
}

// The command line is read before the windowing system is reached, so --help and --version
// work without a display.
std::vector<std::string> ReadCommandLine(int argc, char** argv) {
    if (auto files = PlainFileArguments(argc, argv, WorkingFolder())) return *files;
    QCoreApplication core(argc, argv);
    NameTheApplication();
    return ParseCommandLine(argc, argv);
}

std::vector<std::string> ToPaths(const QByteArrayList& files) {
    std::vector<std::string> paths;
    for (const QByteArray& f : files) paths.push_back(f.toStdString());
    return paths;
}

QByteArrayList ToBytes(const std::vector<std::string>& files) {
    QByteArrayList bytes;
    for (const std::string& f : files) bytes << QByteArray::fromStdString(f);
    return bytes;
}

void BringToFront(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    else window->show();
    window->raise();
    window->activateWindow();
    // Under X this asks the window manager with _NET_ACTIVE_WINDOW.
    if (QWindow* handle = window->windowHandle()) handle->requestActivate();
}

}  // namespace

int RunQuavero(int argc, char** argv) {
    InitBuiltinPictures();
    const std::vector<std::string> files = ReadCommandLine(argc, argv);
    // On X, Qt hands each repaint to the server through shared memory and then waits for the
    // server's answer before it paints again: a round trip, and a wake-up of the program and
    // the server, for each of the position label's once-a-second repaints of a few hundred
    // pixels. Sent over the connection instead they cost neither. A user's own setting
    // stands, and the programs this one starts (the browser) do not inherit ours.
    const bool ownShmSetting = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (ownShmSetting) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication qapp(argc, argv);
    if (ownShmSetting) qunsetenv("QT_XCB_NO_MITSHM");
    NameTheApplication();
    // The compositor finds the window's icon through the desktop entry of this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quavero"));
    // Where this build's form finds its pictures and keeps its data files; one program runs
    // per data folder.
    const ProgramFolders folders = FoldersOfThisBuild();
    // The bus name is made from the data folder's real path: the installed form's first
    // start makes the folder before naming it. A failure is reported by the start-up itself.
    try {
        EnsureDataFolder(folders);
    } catch (const std::exception&) {}
    SingleInstance instance(folders.data);
    switch (instance.start(ToBytes(files))) {
    case SingleInstance::Outcome::HandedOver: return 0;
    case SingleInstance::Outcome::NoAnswer: return 3;
    case SingleInstance::Outcome::Refused: return 1;
    case SingleInstance::Outcome::Running:
    case SingleInstance::Outcome::Alone: break;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    // Taken from here on, and kept while the program waits for its saves at the end.
    SessionEnd sessionEnd;
    UseWindowFont();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/builtin/quavero-48.png")));

    PipelineEngine engine(QtPostToUiThread(), {},
                          ModulePipelines(ModuleFolderOfThisBuild() + "/" + kModuleFileName));
    QtDialogs dialogs;
    QtPrinter printer;
    GioShell shell;
    QtScreen screen;
    QtPictureDecoder pictures;
    PositionSlider* slider = nullptr;
    QtHost host([&engine, &slider](QWidget* parent) -> QWidget* {
        slider = new PositionSlider(engine, parent);
        return slider;
    });

    Application app({engine, dialogs, printer, shell, screen, &host, folders,
                     [] { QCoreApplication::exit(0); }, &pictures, QtPostToUiThread()});
    // The position slider follows every state and seek the engine reports, after the
    // program's own followers.
    const Connection sliderFollowsState = engine.onPlayStateChange.connect(
            [&slider](std::int32_t, std::int32_t) {
                if (slider) slider->refresh();
            },
            kFollowsAsWidget);
    const Connection sliderFollowsSeeks = engine.onPositionChange.connect(
            [&slider] {
                if (slider) slider->refresh();
            },
            kFollowsAsWidget);

    QObject::connect(&sessionEnd, &SessionEnd::ended, [&app] { app.endSession(); });
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::leave);
    QObject::connect(&sessionEnd, &SessionEnd::commitData, [&app] { app.commitData(); });

    app.main().attach();
    FormView* window = host.viewOf(app.main());
    OutsideRequests& outside = app.outside();
    new DropTarget(window, [&outside](std::vector<DroppedItem> items) {
        outside.dropOnMain(std::move(items));
    });
    if (auto* list = qobject_cast<QAbstractScrollArea*>(window->widgetFor(app.main().lstPlaylist)))
        new DropTarget(list->viewport(), [&outside](std::vector<DroppedItem> items) {
            outside.dropOnPlaylist(std::move(items));
        });
    QObject::connect(&instance, &SingleInstance::requested, window,
                     [window, &outside](const QByteArrayList& handed) {
                         BringToFront(window);
                         outside.openFiles(ToPaths(handed));
                     });

    app.load();
    // Told to end while a box of the start-up waited: the window never shows.
    if (app.ending()) return 0;
    app.main().show();
    // Files of the command line are opened once the window is up and the loop runs.
    QTimer::singleShot(0, window, [&outside, files] { outside.openFiles(files); });

    // The media controls' track details and pictures, read apart from playback.
    const std::unique_ptr<TrackDetailsReader> details = ModuleTrackDetails(
            ModuleFolderOfThisBuild() + "/" + kModuleFileName, QtPostToUiThread(),
            UserCacheFolder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")));
    MediaControls mediaControls(app.context(), outside, details.get());
    MprisService mpris(mediaControls);
    mpris.setRaise([window] { BringToFront(window); });
    if (slider)
        QObject::connect(slider, &PositionSlider::seeked, &mpris, &MprisService::positionJumped);
    // On the bus once the window is up: connecting must not hold back its first picture.
    QTimer::singleShot(0, window, [&mpris] { mpris.start(); });
    return QApplication::exec();
}

}  // namespace quavero
