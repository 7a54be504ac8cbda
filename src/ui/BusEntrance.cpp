#include "ui/BusEntrance.h"

#include "core/StandardError.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QThread>

#include <unistd.h>

namespace quavero {

namespace {

// Calls waiting for their callers' checks; more are refused as the bus refuses a full queue.
constexpr int kWaitingCalls = 64;
// A check the bus daemon does not answer in this time refuses the calls that wait for it.
constexpr int kCheckMs = 2000;
// Callers checked; the list starts again once it is full (the bus never reuses a caller's name).
constexpr int kCallersKept = 1024;

}  // namespace

BusEntrance::BusEntrance(QDBusConnection bus, QString what) :
    bus_(std::move(bus)), checks_(QString()), what_(std::move(what)) {}

bool BusEntrance::open(const QString& path) {
    // The checks go over a connection of their own: on the entrance's, the daemon's answer
    // would wait behind every call the caller had sent before.
    if (!checks_.isConnected())
        checks_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                QStringLiteral("quavero-caller-checks"));
    // The connection's interface object lives in the connection's thread.
    QDBusConnectionInterface* daemon = bus_.interface();
    if (daemon && thread() == QThread::currentThread()) moveToThread(daemon->thread());
    if (!bus_.registerVirtualObject(path, this, QDBusConnection::SingleNode)) return false;
    path_ = path;
    return true;
}

void BusEntrance::close() {
    if (!path_.isEmpty()) bus_.unregisterObject(path_);
    // The connection's thread would wait for itself to hear of the end of an object of its
    // own: the entrance goes to the application's thread, after any call already read, and is
    // deleted there. Not to the closing thread, which may end (and its QThread with it) before
    // the connection's thread comes to the move.
    QThread* home = QCoreApplication::instance() ? QCoreApplication::instance()->thread()
                                                 : QThread::currentThread();
    QMetaObject::invokeMethod(
            this,
            [this, home] {
                moveToThread(home);
                deleteLater();
            },
            Qt::QueuedConnection);
}

bool BusEntrance::handleMessage(const QDBusMessage& call, const QDBusConnection&) {
    if (call.type() != QDBusMessage::MethodCallMessage) return false;
    // Qt answers these from introspect(): the interfaces, the same for every caller.
    if (call.interface() == QStringLiteral("org.freedesktop.DBus.Introspectable")) return false;
    const QString caller = call.service();
    const auto known = callers_.constFind(caller);
    if (known != callers_.cend()) {
        if (*known) answer(call);
        else refuse(call, false);
        return true;
    }
    if (waitingCount_ >= kWaitingCalls) {
        bus_.send(call.createErrorReply(QDBusError::LimitsExceeded,
                                        QStringLiteral("too many calls wait; try again")));
        return true;
    }
    QList<QDBusMessage>& calls = waiting_[caller];
    calls.append(call);
    ++waitingCount_;
    if (calls.size() == 1) ask(caller);
    return true;
}

void BusEntrance::ask(const QString& caller) {
    QDBusMessage question = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    question << caller;
    QDBusConnection& asker = checks_.isConnected() ? checks_ : bus_;
    auto* watcher = new QDBusPendingCallWatcher(asker.asyncCall(question, kCheckMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, caller](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> uid = *done;
                done->deleteLater();
                const bool own = uid.isValid() && uid.value() == ::getuid();
                // One that cannot be checked is asked about again with its next call.
                if (uid.isValid()) {
                    if (callers_.size() >= kCallersKept) callers_.clear();
                    callers_.insert(caller, own);
                }
                const QList<QDBusMessage> calls = waiting_.take(caller);
                waitingCount_ -= int(calls.size());
                for (const QDBusMessage& call : calls) {
                    if (own) answer(call);
                    else refuse(call, &call == &calls.front());
                }
            });
}

void BusEntrance::refuse(const QDBusMessage& call, bool say) {
    if (say)
        SayOnStandardError(QStringLiteral("refused %1 from a program that is not this user's or "
                                          "has gone")
                                   .arg(what_)
                                   .toStdString());
    bus_.send(call.createErrorReply(QDBusError::AccessDenied,
                                    QStringLiteral("only the user's own programs may call it")));
}

std::shared_ptr<WindowJobs> WindowJobs::make(QObject* window) {
    return std::shared_ptr<WindowJobs>(new WindowJobs(window));
}

bool WindowJobs::post(std::size_t bytes, std::function<void()> job) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // One job alone always fits: its data is in memory already.
    if (!window_ || (!jobs_.empty() && (jobs_.size() >= kJobs || bytes_ + bytes > kBytes)))
        return false;
    jobs_.emplace_back(bytes, std::move(job));
    bytes_ += bytes;
    if (!woken_) {
        woken_ = true;
        // Under the lock: the window cannot go meanwhile, as it closes first.
        QMetaObject::invokeMethod(
                window_, [self = shared_from_this()] { self->runWaiting(); }, Qt::QueuedConnection);
    }
    return true;
}

void WindowJobs::close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    window_ = nullptr;
    jobs_.clear();
}

// One at a time: a job may wait in a modal box, and the jobs posted meanwhile run from its
// event loop (where the program's own rules for what waits behind a box apply).
void WindowJobs::runWaiting() {
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            woken_ = false;
            if (jobs_.empty()) return;
            job = std::move(jobs_.front().second);
            bytes_ -= jobs_.front().first;
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace quavero
