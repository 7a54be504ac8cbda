#pragma once

// The whole application on the test doubles (engine, dialogs, printer, shell) in a temporary
// AppFolder, with the real Qt binding of its main window on the offscreen platform, and a
// count of the paint events its widgets receive.

#include "support/Doubles.h"

#include "ui/QtHost.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

#include <string>

namespace quavero::bench {

class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, e);
    }
};

// Lets pending layouts, updates and queued calls run, as the event loop does between ticks.
inline void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class BenchApp {
public:
    // playlistBytes: playlist.dat as the application finds it at start-up (none if empty).
    explicit BenchApp(const std::string& playlistBytes = {}) {
        if (!playlistBytes.empty()) fx.folder.write("playlist.dat", playlistBytes);
        // As the program does: long playlists are saved off the user-interface thread.
        fx.saveInBackground = true;
        fx.host = &host;
        fx.start();
        fx.main().attach();
        fx.main().show();
        Settle();
    }
    FrmMain& main() { return fx.main(); }
    AppContext& ctx() { return fx.ctx(); }

    QtHost host{nullptr};
    test::AppFixture fx;
};

// playlist.dat with `entries` lines of a typical length.
inline std::string PlaylistOf(int entries) {
    std::string bytes;
    for (int i = 0; i < entries; ++i)
        bytes += "/home/user/Music/Some Artist/Some Album/" + std::to_string(i) +
                 " - A Track Title.mp3\r\n";
    return bytes;
}

}  // namespace quavero::bench
