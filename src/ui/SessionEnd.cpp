#include "ui/SessionEnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace quavero {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof(kEndSignals) / sizeof(kEndSignals[0]);

// What the handler may touch: set before it is installed, only read by it.
int gPipe[2] = {-1, -1};
volatile sig_atomic_t gTaken[kSignalCount] = {};

void OnEndSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int i = 0; i < kSignalCount; ++i)
        if (gTaken[i]) ::sigaction(kEndSignals[i], &fallback, nullptr);
    errno = saved;
}

// The pipe lives as long as the process: a handler may write to it up to the last moment.
bool OpenSignalPipe() { return gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) == 0; }

void TakeSignals() {
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction now {};
        if (::sigaction(kEndSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        gTaken[i] = 1;
        struct sigaction take {};
        take.sa_handler = OnEndSignal;
        take.sa_flags = SA_RESTART;
        ::sigemptyset(&take.sa_mask);
        ::sigaction(kEndSignals[i], &take, nullptr);
    }
}

}  // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
    if (OpenSignalPipe()) {
        notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::readSignals);
        TakeSignals();
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // No question is asked: every change but the pending saves is written already.
        connect(app, &QGuiApplication::commitDataRequest, this, &SessionEnd::commitData);
        // The program keeps nothing of a session (the look chosen is not remembered), and
        // the manager's restart would hand it options of its own.
        connect(app, &QGuiApplication::saveStateRequest, this, [](QSessionManager& manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
        });
        // However the loop is left, the main window goes as the close box takes it.
        connect(app, &QCoreApplication::aboutToQuit, this, &SessionEnd::end);
        app->installEventFilter(this);
    }
}

SessionEnd::~SessionEnd() = default;

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
    // The session manager's Die. Qt would close every window in turn, each with its own
    // closing step and questions; the program ends as by the close box instead.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        end();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SessionEnd::readSignals() {
    unsigned char bytes[64];
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) {}
    end();
}

void SessionEnd::end() {
    if (ended_) return;
    ended_ = true;
    emit ended();
}

}  // namespace quavero
