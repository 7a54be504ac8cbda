#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace quavero {

namespace {

// A name whose owner left between the request and the call is asked for again, this often.
constexpr int kAttempts = 3;
// A program that is ending still holds the lock for a moment.
constexpr int kLockWaitMs = 1000;
constexpr int kLockPollMs = 20;

void Say(const QString& words) {
    std::fprintf(stderr, "Quavero: %s\n", words.toLocal8Bit().constData());
}

// The folder's real path as bytes (a name need not be UTF-8), hashed.
QByteArray FolderKey(const std::string& dataFolder) {
    char* real = ::realpath(dataFolder.c_str(), nullptr);
    const QByteArray path = real ? QByteArray(real) : QByteArray::fromStdString(dataFolder);
    std::free(real);
    return QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16);
}

}  // namespace

QString InstanceBusName(const std::string& dataFolder) {
    // A name's elements may not start with a digit.
    return QStringLiteral("org.quavero.Quavero.i") + QString::fromLatin1(FolderKey(dataFolder));
}

SingleInstance::SingleInstance(std::string dataFolder, QDBusConnection bus, QObject* parent) :
    QObject(parent),
    folder_(std::move(dataFolder)),
    bus_(std::move(bus)),
    name_(InstanceBusName(folder_)),
    answering_(new QThread(this)),
    endpoint_(new InstanceEndpoint) {
    qDBusRegisterMetaType<QByteArrayList>();
    endpoint_->moveToThread(answering_);
    connect(endpoint_, &InstanceEndpoint::requested, this, &SingleInstance::requested);
}

SingleInstance::~SingleInstance() {
    if (serving_) {
        bus_.unregisterService(name_);
        bus_.unregisterObject(QString::fromLatin1(kInstancePath));
    }
    answering_->quit();
    answering_->wait();
    delete endpoint_;
}

void SingleInstance::leave() {
    if (serving_) bus_.unregisterService(name_);
}

SingleInstance::Outcome SingleInstance::start(const QByteArrayList& files) {
    // The folder is this program's before its bus name is, so that a start refused the folder
    // never takes files handed to it. A program of this user's that holds it and runs on this
    // bus is handed the files; one that is ending lets go in a moment.
    FolderLock::Result locked = lock_.take(folder_);
    bool asked = false;
    Outcome onBus = Outcome::Running;
    for (int waited = 0;
         locked == FolderLock::Result::Held && lock_.holder().ownUser && waited < kLockWaitMs;
         waited += kLockPollMs) {
        if (!asked && bus_.isConnected() && bus_.interface()->isServiceRegistered(name_).value()) {
            asked = true;
            onBus = startOnBus(files);
            if (onBus != Outcome::Running && onBus != Outcome::Alone) return onBus;
        }
        QThread::msleep(kLockPollMs);
        locked = lock_.take(folder_);
    }
    if (!mayRun(locked)) {
        leave();
        return Outcome::Refused;
    }
    if (asked || !bus_.isConnected()) return onBus;
    return startOnBus(files);
}

SingleInstance::Outcome SingleInstance::startOnBus(const QByteArrayList& files) {
    QDBusConnection& bus = bus_;
    QDBusConnectionInterface* daemon = bus.interface();
    const QString path = QString::fromLatin1(kInstancePath);
    auto alone = [](const QString& why) {
        Say(why + QStringLiteral("; running without a single instance"));
        return Outcome::Alone;
    };
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The object is there before the name, so that a call on the name always finds it.
        if (!bus.registerObject(path, endpoint_, QDBusConnection::ExportScriptableSlots))
            return alone(QStringLiteral("the hand-over object could not be registered"));
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> taken =
                daemon->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                        QDBusConnectionInterface::DontAllowReplacement);
        if (taken.isValid() && taken.value() == QDBusConnectionInterface::ServiceRegistered) {
            serving_ = true;
            answering_->start();
            return Outcome::Running;
        }
        bus.unregisterObject(path);
        if (!taken.isValid())
            return alone(QStringLiteral("the bus name %1 could not be taken (%2)")
                                 .arg(name_, taken.error().message()));

        // Spoken to by its unique name, which no later owner can ever have: the files go to
        // the program whose user was checked, or to nobody.
        const QDBusReply<QString> owner = daemon->serviceOwner(name_);
        if (!owner.isValid()) continue;  // it has just ended
        const QDBusReply<uint> uid = daemon->serviceUid(owner.value());
        if (!uid.isValid()) continue;
        if (uid.value() != ::getuid())
            return alone(
                    QStringLiteral("the bus name %1 is held by another user's program").arg(name_));
        QDBusMessage call = QDBusMessage::createMethodCall(owner.value(), path,
                                                           QString::fromLatin1(kInstanceInterface),
                                                           QStringLiteral("Open"));
        call << QVariant::fromValue(files);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverAnswerMs);
        if (reply.type() == QDBusMessage::ReplyMessage) return Outcome::HandedOver;
        const QString error = reply.errorName();
        if (error == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
            error == QStringLiteral("org.freedesktop.DBus.Error.Timeout")) {
            // It answers from a thread of its own: one that does not is stopped or hung, and
            // refuses the call should it read it once this start has gone.
            Say(QStringLiteral("the running Quavero did not answer within %1 s (it is stopped "
                               "or hung); unless it answers in the next moment it does not "
                               "open the files")
                        .arg(kHandOverAnswerMs / 1000));
            return Outcome::NoAnswer;
        }
        if (error != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") &&
            error != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            Say(QStringLiteral("the running Quavero refused the files (%1)")
                        .arg(reply.errorMessage()));
            return Outcome::Refused;
        }
    }
    return alone(QStringLiteral("the bus name %1 kept changing hands").arg(name_));
}

bool SingleInstance::mayRun(FolderLock::Result locked) {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(folder_));
    switch (locked) {
    case FolderLock::Result::Taken: return true;
    case FolderLock::Result::Failed:
        Say(QStringLiteral("the data folder %1 cannot be locked (%2): running without its lock")
                    .arg(folder, QString::fromLocal8Bit(std::strerror(lock_.error()))));
        return true;
    case FolderLock::Result::Held: break;
    }
    const LockHolder& holder = lock_.holder();
    const QString who = holder.pid > 0 ? QStringLiteral("process %1 (%2)")
                                                 .arg(holder.pid)
                                                 .arg(QString::fromLocal8Bit(holder.command))
                                       : QStringLiteral("a process that cannot be named");
    // Any user who may read the folder can lock it: another user's hold keeps nobody out.
    if (!holder.ownUser) {
        Say(QStringLiteral("the data folder %1 is locked by another user's %2: running without "
                           "its lock")
                    .arg(folder, who));
        return true;
    }
    const QString bus = holder.bus.empty()
                                ? QStringLiteral("no session bus")
                                : QStringLiteral("the session bus %1")
                                          .arg(QString::fromLocal8Bit(holder.bus.c_str()));
    Say(QStringLiteral("another Quavero runs for this data folder (%1): %2, whose environment "
                       "names %3; this start cannot reach it, so its files are not opened")
                .arg(folder, who, bus));
    return false;
}

void InstanceEndpoint::Open(const QByteArrayList& files) {
    if (calledFromDBus()) {
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != ::getuid()) {
            Say(
                    QStringLiteral("refused a hand-over from a program that is not this user's or "
                                   "has gone"));
            sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("only the user's own programs may hand files over"));
            return;
        }
    }
    emit requested(files);
}

}  // namespace quavero
