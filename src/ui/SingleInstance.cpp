#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace quavero {

namespace {

constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 10000;
constexpr int kClientIdleMs = 5000;
const QByteArray kReply = QByteArrayLiteral("OK\n");

// An endpoint file of another user is never spoken to nor removed.
bool ForeignEndpoint(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.ownerId() != ::getuid();
}

}  // namespace

QString InstanceServerName(const std::string& dataFolder) {
    const QString folder = QString::fromStdString(dataFolder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(
            (canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha256);
    const QString leaf = QStringLiteral("quavero-%1-%2")
                                 .arg(::getuid())
                                 .arg(QString::fromLatin1(hash.toHex().left(16)));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base =
            !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return QDir(base).filePath(leaf);
}

QByteArray EncodeRequest(const QStringList& files) {
    const QByteArray body =
            QJsonDocument(QJsonArray::fromStringList(files)).toJson(QJsonDocument::Compact);
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    return out + body;
}

std::optional<QStringList> TakeRequest(QByteArray& buffer) {
    if (buffer.size() < 4) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > static_cast<quint32>(kMaxRequestBytes))
        throw std::runtime_error("request too long");
    if (buffer.size() < 4 + static_cast<qsizetype>(length)) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(buffer.mid(4, length), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw std::runtime_error("request is not a JSON array");
    const QJsonArray array = doc.array();
    if (array.size() > kMaxRequestFiles) throw std::runtime_error("too many files");
    QStringList files;
    for (const QJsonValue& v : array) {
        if (!v.isString()) throw std::runtime_error("request holds a non-text item");
        files << v.toString();
    }
    buffer.remove(0, 4 + length);
    return files;
}

SingleInstance::SingleInstance(QString serverName, QObject* parent) :
    QObject(parent), name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::start(const QStringList& files) {
    if (ForeignEndpoint(name_)) return Outcome::Alone;
    QLockFile lock(name_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(kReplyMs + kConnectMs);
    if (!lock.tryLock(kReplyMs + kConnectMs)) return Outcome::Alone;
    switch (handOver(files)) {
    case Delivery::Delivered: return Outcome::HandedOver;
    case Delivery::Unanswered: return Outcome::Unanswered;
    case Delivery::NoProgram: break;
    }
    // Nobody answers: what is left is the endpoint of a program that was killed.
    QLocalServer::removeServer(name_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        qWarning("quavero: cannot listen on %s: %s", qPrintable(name_),
                 qPrintable(server_->errorString()));
        server_.reset();
        return Outcome::Alone;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Outcome::Listening;
}

SingleInstance::Delivery SingleInstance::handOver(const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectMs)) return Delivery::NoProgram;
    const QByteArray request = EncodeRequest(files);
    if (request.size() - 4 > kMaxRequestBytes || files.size() > kMaxRequestFiles) {
        qWarning("quavero: too many files to hand to the running program");
        return Delivery::Unanswered;
    }
    socket.write(request);
    QByteArray reply;
    if (socket.waitForBytesWritten(kReplyMs))
        while (reply.size() < kReply.size() && socket.waitForReadyRead(kReplyMs))
            reply += socket.readAll();
    if (reply.startsWith(kReply)) return Delivery::Delivered;
    qWarning("quavero: the running program did not take the files");
    return Delivery::Unanswered;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, idle] {
            *buffer += socket->readAll();
            std::optional<QStringList> files;
            try {
                files = TakeRequest(*buffer);
            } catch (const std::exception& e) {
                qWarning("quavero: refused a request from another start: %s", e.what());
                socket->abort();
                return;
            }
            if (!files) return;
            idle->stop();
            socket->write(kReply);
            socket->disconnectFromServer();
            emit requested(*files);
        });
        idle->start(kClientIdleMs);
    }
}

}  // namespace quavero
