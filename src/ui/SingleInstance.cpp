#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

// GIO names a member "signals", which is a keyword macro of Qt.
#undef signals
#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quavero {

namespace {

constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 10000;
constexpr int kClientIdleMs = 5000;
const QByteArray kReply = QByteArrayLiteral("OK\n");
constexpr int kListenBacklog = 50;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using SocketPtr = std::unique_ptr<GSocket, ObjectUnref>;
using AddressPtr = std::unique_ptr<GSocketAddress, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

bool WouldBlock(const GError* e) { return g_error_matches(e, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK); }

// The socket address of a file path; none when the path does not fit.
AddressPtr PathAddress(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un native{};
    native.sun_family = AF_UNIX;
    if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) >= sizeof(native.sun_path))
        return nullptr;
    std::memcpy(native.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    return AddressPtr(g_socket_address_new_from_native(&native, sizeof(native)));
}

SocketPtr NewStreamSocket(GError** error) {
    SocketPtr socket(g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM,
                                  G_SOCKET_PROTOCOL_DEFAULT, error));
    if (socket) g_socket_set_blocking(socket.get(), FALSE);
    return socket;
}

gint64 MicrosecondsLeft(gint64 deadline) {
    return std::max<gint64>(0, deadline - g_get_monotonic_time());
}

// An endpoint file of another user is never spoken to nor removed.
bool ForeignEndpoint(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.ownerId() != ::getuid();
}

// One connection of another start: it reads one request, answers it and closes. It is closed
// at once for a malformed request, and after kClientIdleMs without a whole one.
class Peer : public QObject {
public:
    Peer(SocketPtr socket, SingleInstance* owner) :
        QObject(owner),
        socket_(std::move(socket)),
        owner_(owner),
        readable_(
                new QSocketNotifier(g_socket_get_fd(socket_.get()), QSocketNotifier::Read, this)) {
        connect(readable_, &QSocketNotifier::activated, this, &Peer::read);
        auto* idle = new QTimer(this);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, &Peer::close);
        idle->start(kClientIdleMs);
    }

private:
    void read() {
        char chunk[16384];
        for (;;) {
            GError* raw = nullptr;
            const gssize got = g_socket_receive(socket_.get(), chunk, sizeof(chunk), nullptr, &raw);
            const ErrorPtr error(raw);
            if (got == 0 || (got < 0 && !WouldBlock(error.get()))) return close();
            if (got < 0) return;
            buffer_.append(chunk, got);
            std::optional<QStringList> files;
            try {
                files = TakeRequest(buffer_);
            } catch (const std::exception& e) {
                qWarning("quavero: refused a request from another start: %s", e.what());
                return close();
            }
            if (!files) continue;
            g_socket_send(socket_.get(), kReply.constData(), kReply.size(), nullptr, nullptr);
            close();
            emit owner_->requested(*files);
            return;
        }
    }

    void close() {
        if (!readable_) return;
        // Closed from its own activation: the notifier goes with the connection, later.
        readable_->setEnabled(false);
        readable_ = nullptr;
        g_socket_close(socket_.get(), nullptr);
        deleteLater();
    }

    SocketPtr socket_;
    SingleInstance* owner_;
    QSocketNotifier* readable_;
    QByteArray buffer_;
};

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

SingleInstance::~SingleInstance() {
    if (!server_) return;
    delete incoming_;
    g_socket_close(server_, nullptr);
    g_object_unref(server_);
    // The endpoint goes with the program; one left by a killed program is taken over.
    QFile::remove(name_);
}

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
    if (QFileInfo::exists(name_)) QFile::remove(name_);
    return listen() ? Outcome::Listening : Outcome::Alone;
}

bool SingleInstance::listen() {
    // The socket is bound in a private folder beside the endpoint, made the user's alone and
    // only then moved to its name, so that no other user can ever connect to it.
    const QTemporaryDir folder(QFileInfo(name_).absolutePath() + QLatin1Char('/'));
    GError* raw = nullptr;
    const auto fail = [this, &raw](const char* why) {
        const ErrorPtr error(raw);
        qWarning("quavero: cannot listen on %s: %s", qPrintable(name_),
                 error ? error->message : why);
        return false;
    };
    if (!folder.isValid()) return fail(qPrintable(folder.errorString()));
    const QString bound = folder.filePath(QStringLiteral("s"));
    const AddressPtr address = PathAddress(bound);
    if (!address || !PathAddress(name_)) return fail("the name is too long");
    SocketPtr socket = NewStreamSocket(&raw);
    if (!socket) return fail("no socket");
    g_socket_set_listen_backlog(socket.get(), kListenBacklog);
    if (!g_socket_bind(socket.get(), address.get(), FALSE, &raw) ||
        !g_socket_listen(socket.get(), &raw))
        return fail("");
    const QByteArray from = QFile::encodeName(bound);
    if (::chmod(from.constData(), S_IRWXU) != 0 ||
        ::rename(from.constData(), QFile::encodeName(name_).constData()) != 0)
        return fail(std::strerror(errno));
    server_ = socket.release();
    incoming_ = new QSocketNotifier(g_socket_get_fd(server_), QSocketNotifier::Read, this);
    connect(incoming_, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

SingleInstance::Delivery SingleInstance::handOver(const QStringList& files) {
    const AddressPtr address = PathAddress(name_);
    if (!address) return Delivery::NoProgram;
    SocketPtr socket = NewStreamSocket(nullptr);
    if (!socket) return Delivery::NoProgram;
    // A program whose queue of connections is full is tried again until the time is up.
    const gint64 connectBy = g_get_monotonic_time() + gint64{kConnectMs} * 1000;
    for (;;) {
        GError* raw = nullptr;
        if (g_socket_connect(socket.get(), address.get(), nullptr, &raw)) break;
        const ErrorPtr error(raw);
        if (!WouldBlock(error.get()) || MicrosecondsLeft(connectBy) == 0)
            return Delivery::NoProgram;
        g_usleep(1000);
    }
    const QByteArray request = EncodeRequest(files);
    if (request.size() - 4 > kMaxRequestBytes || files.size() > kMaxRequestFiles) {
        qWarning("quavero: too many files to hand to the running program");
        return Delivery::Unanswered;
    }
    GSocket* s = socket.get();
    const gint64 writtenBy = g_get_monotonic_time() + gint64{kReplyMs} * 1000;
    qsizetype sent = 0;
    while (sent < request.size()) {
        GError* raw = nullptr;
        const gssize n = g_socket_send(s, request.constData() + sent,
                                       static_cast<gsize>(request.size() - sent), nullptr, &raw);
        const ErrorPtr error(raw);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (!WouldBlock(error.get()) || MicrosecondsLeft(writtenBy) == 0 ||
            !g_socket_condition_timed_wait(s, G_IO_OUT, MicrosecondsLeft(writtenBy), nullptr,
                                           nullptr))
            break;
    }
    QByteArray reply;
    if (sent == request.size()) {
        char chunk[64];
        while (reply.size() < kReply.size() &&
               g_socket_condition_timed_wait(s, G_IO_IN, gint64{kReplyMs} * 1000, nullptr,
                                             nullptr)) {
            GError* raw = nullptr;
            const gssize n = g_socket_receive(s, chunk, sizeof(chunk), nullptr, &raw);
            const ErrorPtr error(raw);
            if (n > 0) reply.append(chunk, n);
            else if (n == 0 || !WouldBlock(error.get())) break;
        }
    }
    if (reply.startsWith(kReply)) return Delivery::Delivered;
    qWarning("quavero: the running program did not take the files");
    return Delivery::Unanswered;
}

void SingleInstance::accept() {
    for (;;) {
        SocketPtr socket(g_socket_accept(server_, nullptr, nullptr));
        if (!socket) return;
        g_socket_set_blocking(socket.get(), FALSE);
        new Peer(std::move(socket), this);
    }
}

}  // namespace quavero
