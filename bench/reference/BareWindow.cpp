// The reference program of the whole-process benchmarks: a bare Qt 6 Widgets window with the
// main window's six menus and its client size, and nothing else.
//
// BareWindow [--title TEXT] [--timers]
//   --timers  also runs a 50 ms and a 70 ms timer with empty handlers, the two timers the
//             player keeps running while no file is open.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString title = QStringLiteral("BareWindow");
    bool timers = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timers") == 0) timers = true;
        else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) title = argv[++i];
    }

    QMainWindow window;
    window.setWindowTitle(title);
    for (const char* menu : {"&File", "&View", "&Play", "&Playlist", "&Tools", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(menu));
    auto* client = new QWidget(&window);
    client->setFixedSize(529, 198);  // the main window's client area in pixels
    window.setCentralWidget(client);

    QTimer fast;
    QTimer slow;
    if (timers) {
        QObject::connect(&fast, &QTimer::timeout, [] {});
        QObject::connect(&slow, &QTimer::timeout, [] {});
        fast.start(50);
        slow.start(70);
    }
    window.show();
    return QApplication::exec();
}
