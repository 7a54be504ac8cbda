// Start-up with a long playlist.dat and one save of it, in-process on the offscreen platform:
// the real main window's binding, with the engine and dialogs replaced by the test doubles.
//
// bench/PlaylistBench [entries]   (default 100000)

// The fixture that copies pictures is not used here; the doubles need no asset folder.
#ifndef QUAVERO_ASSET_DIR
#define QUAVERO_ASSET_DIR "."
#endif
#include "support/Doubles.h"

#include "playlist/PlaylistCommands.h"
#include "ui/QtHost.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace quavero;
using Clock = std::chrono::steady_clock;

static double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);

    test::TempDir folder;
    std::string bytes;
    for (int i = 0; i < entries; ++i)
        bytes += "/home/user/Music/Some Artist/Some Album/" + std::to_string(i) +
                 " - A Track Title.mp3\r\n";
    folder.write("playlist.dat", bytes);
    folder.write("options.dat", " 0 \r\n 0 \r\n 0 \r\n");

    test::FakeEngine engine;
    test::ScriptedDialogs dialogs;
    test::FakePrinter printer;
    test::FakeShell shell;
    test::FakeScreen screen;
    QtHost host(nullptr);
    Application app({engine, dialogs, printer, shell, screen, &host, folder.path(), [] {}});

    const auto t0 = Clock::now();
    app.main().attach();
    const auto t1 = Clock::now();
    app.load();
    const auto t2 = Clock::now();
    app.main().show();
    QApplication::processEvents();
    const auto t3 = Clock::now();
    SavePlaylist(app.context());
    const auto t4 = Clock::now();

    const bool same = folder.read("playlist.dat") == bytes;
    std::printf("entries            %d (%zu bytes)\n", app.main().lstPlaylist.count(),
                bytes.size());
    std::printf("build main window  %8.1f ms\n", Ms(t0, t1));
    std::printf("start-up (Load)    %8.1f ms  (options + LoadPlaylist into the bound list)\n",
                Ms(t1, t2));
    std::printf("show + first paint %8.1f ms\n", Ms(t2, t3));
    std::printf("SavePlaylist       %8.1f ms  (atomic replace, fsync; bytes %s)\n", Ms(t3, t4),
                same ? "identical" : "DIFFERENT");
    return same && dialogs.errorReports().empty() ? 0 : 1;
}
