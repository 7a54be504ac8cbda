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

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The runtime folder, open, when it is the user's own and nobody else's; else -1 and why.
int OwnRuntimeFolder(QString& why) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith('/')) {
        why = QStringLiteral("XDG_RUNTIME_DIR is not set");
        return -1;
    }
    const int fd = ::open(runtime.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_uid != ::getuid() ||
        (info.st_mode & 0777) != 0700) {
        if (fd >= 0) ::close(fd);
        why = QStringLiteral(
                      "XDG_RUNTIME_DIR (%1) is not a folder of this user's own with mode "
                      "0700")
                      .arg(QFile::decodeName(runtime));
        return -1;
    }
    return fd;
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
    if (lock_ >= 0) ::close(lock_);
}

SingleInstance::Outcome SingleInstance::start(const QByteArrayList& files) {
    if (bus_.isConnected()) return startOnBus(files);
    return startWithLock();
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

SingleInstance::Outcome SingleInstance::startWithLock() {
    QString why;
    const int runtime = OwnRuntimeFolder(why);
    if (runtime < 0) {
        Say(QStringLiteral("no session bus, and %1: running without a single instance").arg(why));
        return Outcome::Alone;
    }
    const QByteArray leaf = "quavero-" + FolderKey(folder_) + ".lock";
    lock_ = ::openat(runtime, leaf.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    ::close(runtime);
    if (lock_ < 0) {
        Say(QStringLiteral("no session bus, and the lock file in XDG_RUNTIME_DIR cannot be made "
                           "(%1): running without a single instance")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return Outcome::Alone;
    }
    // Only this user's own programs can hold it; one that is ending lets go in a moment.
    for (int waited = 0;; waited += kLockPollMs) {
        if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) return Outcome::Running;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited >= kLockWaitMs) {
            Say(QStringLiteral(
                    "another Quavero runs for this data folder, and without a session "
                    "bus the files cannot be handed to it"));
            return Outcome::Refused;
        }
        QThread::msleep(kLockPollMs);
    }
    Say(QStringLiteral("no session bus, and the lock file cannot be locked (%1): running without "
                       "a single instance")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
    ::close(lock_);
    lock_ = -1;
    return Outcome::Alone;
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
