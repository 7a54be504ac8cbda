#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace quavero {

// One of the program's objects on the session bus (the hand-over, the media controls). Every
// call on it is checked and answered in the bus connection's own thread, which never waits
// for the window. So every message is released in the thread that reads the connection: the
// bus library stops reading once 63 MiB of calls are held and reads on once they are
// released, and that resumption only takes effect in the connection's own thread (from any
// other the connection would stay deaf for good). Only the user's own programs are answered:
// the bus daemon says whose each caller is (GetConnectionUnixUser), once per caller; any other
// caller, and one that cannot be checked (it has gone), is refused with AccessDenied. The
// entrances are on the session bus.
class BusEntrance : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Registers the entrance at path and moves it to the connection's thread; false when the
    // path cannot be registered. close() undoes it, and the entrance is then deleted in the
    // application's thread by its event loop.
    bool open(const QString& path);
    void close();

protected:
    // what: how a refusal names the call on standard error ("a hand-over").
    BusEntrance(QDBusConnection bus, QString what);
    // A call of the user's own program, in the connection's thread: answer it.
    virtual void answer(const QDBusMessage& call) = 0;
    QDBusConnection& bus() { return bus_; }

private:
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& connection) override;
    void ask(const QString& caller);
    void refuse(const QDBusMessage& call, bool say);

    QDBusConnection bus_;
    QDBusConnection checks_;
    QString what_;
    QString path_;
    QHash<QString, bool> callers_;
    // Calls waiting for their caller's check, by caller.
    QHash<QString, QList<QDBusMessage>> waiting_;
    int waitingCount_ = 0;
};

// Work the connection's thread hands to the window's thread, run there in order. While the
// window's thread is busy in a handler, what waits is bounded; post() refuses the rest.
class WindowJobs : public std::enable_shared_from_this<WindowJobs> {
public:
    static constexpr std::size_t kJobs = 4096;
    static constexpr std::size_t kBytes = 16u << 20;

    // window: where the jobs run; it calls close() before it goes.
    static std::shared_ptr<WindowJobs> make(QObject* window);
    // From any thread; bytes: what the job holds (a path). False when it does not fit.
    bool post(std::size_t bytes, std::function<void()> job);
    void close();

private:
    explicit WindowJobs(QObject* window) : window_(window) {}
    void runWaiting();

    std::mutex mutex_;
    QObject* window_;
    std::deque<std::pair<std::size_t, std::function<void()>>> jobs_;
    std::size_t bytes_ = 0;
    bool woken_ = false;
};

}  // namespace quavero
