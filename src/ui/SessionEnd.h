#pragma once

#include <QObject>

class QSessionManager;
class QSocketNotifier;

namespace quavero {

// The ways the end of a session reaches the program, turned into one request to end: the
// signals SIGTERM, SIGINT and SIGHUP (a log-out, a shutdown, a terminal that closes), and the
// desktop's session manager (its Die, which Qt delivers as a Quit event to the application).
//
// A signal is taken the standard way: its handler only writes the signal's number into a
// pipe and puts the three signals back to their default, and a socket notifier reads the pipe
// on the window's thread. So a second signal, also one that comes while the program waits for
// its saves, ends the program at once. A signal the program was started with ignored (nohup,
// a shell's background job) stays ignored.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

signals:
    // The session ends: end the program as the close box does. Said once.
    void ended();
    // The session manager asks for every change to be written now, with no question (at a
    // log-out, and also at a checkpoint, after which the session goes on).
    void commitData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSignals();
    void end();

    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
};

}  // namespace quavero
