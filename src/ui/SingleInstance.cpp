/*
 * Lets one start of the program listen on a Unix socket while later starts hand it their files. A
 * start takes a lock file, tries to deliver its files to a listener and becomes the listener
 * itself only if there is none. A request is a four-byte big-endian length followed by a JSON
 * array of paths; the listener answers "OK" and emits requested. The listening side is driven by
 * socket notifiers in the event loop, with an object for each connection, while the delivering
 * side blocks its caller, within time limits.
 */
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quavero {

namespace {

constexpr int kConnectMs = 1000;
// Limits the writing of a whole request and, separately, each wait for a piece of the reply.
constexpr int kReplyMs = 10000;
constexpr int kClientIdleMs = 5000;
const QByteArray kReply = QByteArrayLiteral("OK\n");
constexpr int kListenBacklog = 50;

using Clock = std::chrono::steady_clock;

// A socket descriptor of this end, closed with it. Every socket here is non-blocking.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    // The moved-from socket is left with -1, so its destructor closes nothing.
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&&) = delete;
    ~Socket() { close(); }

    static Socket Stream() {
        return Socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    }
    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The caller becomes the owner of the descriptor and must close it.
    int release() { return std::exchange(fd_, -1); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// The socket address of a file path; none when the path does not fit.
std::optional<sockaddr_un> PathAddress(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps room for the closing zero, which the zeroed struct supplies: with a sun_path of
    // 108 bytes, a path of 107 fits and one of 108 does not.
    if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    return address;
}

const sockaddr* AsAddress(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

int MillisecondsLeft(Clock::time_point deadline) {
    // Rounding up turns 0.3 ms into 1, so poll does not spin with a zero timeout just before the
    // deadline. Negative values become 0, because poll takes a negative timeout as no limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Waits until the socket is ready for events, or the deadline passes (false).
bool WaitFor(const Socket& socket, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd watched{socket.fd(), events, 0};
        const int ready = ::poll(&watched, 1, MillisecondsLeft(deadline));
        // Poll also reports errors and hang-ups here; the send or receive that follows brings them
        // to light.
        if (ready > 0) return true;
        // After a signal the wait goes on with the time that is left, not with a fresh timeout.
        if (ready == 0 || errno != EINTR) return false;
    }
}

ssize_t Send(const Socket& socket, const char* bytes, size_t size) {
    ssize_t n;
    // Without MSG_NOSIGNAL, writing to a connection the other end has closed would raise SIGPIPE
    // and could end the program.
    do n = ::send(socket.fd(), bytes, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
}

ssize_t Receive(const Socket& socket, char* bytes, size_t size) {
    ssize_t n;
    do n = ::recv(socket.fd(), bytes, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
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
    Peer(Socket socket, SingleInstance* owner) :
        QObject(owner),
        socket_(std::move(socket)),
        owner_(owner),
        readable_(new QSocketNotifier(socket_.fd(), QSocketNotifier::Read, this)) {
        connect(readable_, &QSocketNotifier::activated, this, &Peer::read);
        auto* idle = new QTimer(this);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, &Peer::close);
        // Arriving bytes do not restart this timer, so the limit covers the whole request and not
        // the gap between two pieces.
        idle->start(kClientIdleMs);
    }

private:
    void read() {
        char chunk[16384];
        for (;;) {
            const ssize_t got = Receive(socket_, chunk, sizeof(chunk));
            if (got == 0 || (got < 0 && !WouldBlock())) return close();
            // Nothing more has arrived yet; the part read so far waits in buffer_ for the next
            // activation.
            if (got < 0) return;
            buffer_.append(chunk, got);
            std::optional<std::vector<std::string>> files;
            try {
                files = TakeRequest(buffer_);
            } catch (const std::exception& e) {
                qWarning("quavero: refused a request from another start: %s", e.what());
                return close();
            }
            if (!files) continue;
            // The answer goes out before the files are announced, so the other start does not wait
            // for the work done on them.
            Send(socket_, kReply.constData(), size_t(kReply.size()));
            close();
            // The peer still exists here, since close only schedules its deletion.
            emit owner_->requested(*files);
            return;
        }
    }

    void close() {
        // A null readable_ marks a closed connection, which makes a second call harmless, such as
        // one from the idle timer.
        if (!readable_) return;
        // Closed from its own activation: the notifier goes with the connection, later.
        readable_->setEnabled(false);
        readable_ = nullptr;
        socket_.close();
        deleteLater();
    }

    // Declared before readable_, whose initialiser needs this descriptor: members are initialised
    // in order of declaration.
    Socket socket_;
    SingleInstance* owner_;
    QSocketNotifier* readable_;
    QByteArray buffer_;
};

}  // namespace

QString InstanceServerName(const std::string& dataFolder) {
    const QString folder = QString::fromStdString(dataFolder);
    // Different spellings of one folder, such as through a symbolic link, give the same name this
    // way. The canonical path is empty for a folder that does not exist, and then the text is used
    // as given.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(
            (canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha256);
    // The user's number and 16 hex digits of the hash keep the name short, as a socket address has
    // little room for a path.
    const QString leaf = QStringLiteral("quavero-%1-%2")
                                 .arg(::getuid())
                                 .arg(QString::fromLatin1(hash.toHex().left(16)));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base =
            !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return QDir(base).filePath(leaf);
}

QByteArray EncodeRequest(const std::vector<std::string>& files) {
    // Each byte of a path travels as the character of the same number, so a path that is not valid
    // UTF-8 survives JSON: byte 0xE9 becomes U+00E9 and TakeRequest turns it back.
    QJsonArray paths;
    for (const std::string& f : files)
        paths.append(QString::fromLatin1(f.data(), static_cast<qsizetype>(f.size())));
    const QByteArray body = QJsonDocument(paths).toJson(QJsonDocument::Compact);
    QByteArray out(4, '\0');
    // The length counts the body alone: ["/a"] has 6 bytes, so the header holds 0 0 0 6 and the
    // request is 10 bytes long.
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    return out + body;
}

// Gives nullopt while the request is incomplete and throws when it is malformed, in both cases
// leaving the buffer as it was. Only a request read in full is removed from it.
std::optional<std::vector<std::string>> TakeRequest(QByteArray& buffer) {
    if (buffer.size() < 4) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // Checked before the body has arrived, so an overlong request is refused from its header
    // instead of being collected.
    if (length > static_cast<quint32>(kMaxRequestBytes))
        throw std::runtime_error("request too long");
    if (buffer.size() < 4 + static_cast<qsizetype>(length)) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(buffer.mid(4, length), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw std::runtime_error("request is not a JSON array");
    const QJsonArray array = doc.array();
    if (array.size() > kMaxRequestFiles) throw std::runtime_error("too many files");
    std::vector<std::string> files;
    for (const QJsonValue& v : array) {
        if (!v.isString()) throw std::runtime_error("request holds a non-text item");
        const QString path = v.toString();
        // Any character past U+00FF is no byte: the request was not made by a start of this
        // program.
        for (const QChar c : path)
            if (c.unicode() > 0xFF) throw std::runtime_error("request holds a non-byte path");
        files.push_back(path.toLatin1().toStdString());
    }
    buffer.remove(0, 4 + length);
    return files;
}

SingleInstance::SingleInstance(QString serverName, QObject* parent) :
    QObject(parent), name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() {
    // Only the start that listens owns the endpoint; another one must not remove it on its way
    // out.
    if (server_ < 0) return;
    // The notifier has to go before the descriptor it watches is closed.
    delete incoming_;
    ::close(server_);
    // The endpoint goes with the program; one left by a killed program is taken over.
    QFile::remove(name_);
}

SingleInstance::Outcome SingleInstance::start(const std::vector<std::string>& files) {
    if (ForeignEndpoint(name_)) return Outcome::Alone;
    // Without the lock, two starts at the same moment could both find no listener and both set up
    // an endpoint. It is held until this function returns, and so through listen as well.
    QLockFile lock(name_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(kReplyMs + kConnectMs);
    if (!lock.tryLock(kReplyMs + kConnectMs)) return Outcome::Alone;
    switch (handOver(files)) {
    case Delivery::Delivered: return Outcome::HandedOver;
    // The endpoint is left in place here, because a program did accept the connection.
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
    const auto fail = [this](const char* why) {
        qWarning("quavero: cannot listen on %s: %s", qPrintable(name_), why);
        return false;
    };
    if (!folder.isValid()) return fail(qPrintable(folder.errorString()));
    const QString bound = folder.filePath(QStringLiteral("s"));
    const std::optional<sockaddr_un> address = PathAddress(bound);
    // Both paths must fit: the first for bind here, the second for the starts that will connect to
    // it.
    if (!address || !PathAddress(name_)) return fail("the name is too long");
    Socket socket = Socket::Stream();
    // Listening begins before the socket gets its final name, so a start that finds the endpoint
    // can connect at once.
    if (!socket.valid() || ::bind(socket.fd(), AsAddress(*address), sizeof(*address)) != 0 ||
        ::listen(socket.fd(), kListenBacklog) != 0)
        return fail(std::strerror(errno));
    const QByteArray from = QFile::encodeName(bound);
    if (::chmod(from.constData(), S_IRWXU) != 0 ||
        ::rename(from.constData(), QFile::encodeName(name_).constData()) != 0)
        return fail(std::strerror(errno));
    // From here the destructor closes the descriptor; on the failures above, Socket does.
    server_ = socket.release();
    incoming_ = new QSocketNotifier(server_, QSocketNotifier::Read, this);
    connect(incoming_, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

SingleInstance::Delivery SingleInstance::handOver(const std::vector<std::string>& files) {
    const std::optional<sockaddr_un> address = PathAddress(name_);
    if (!address) return Delivery::NoProgram;
    const Socket socket = Socket::Stream();
    if (!socket.valid()) return Delivery::NoProgram;
    // A program whose queue of connections is full is tried again until the time is up.
    const Clock::time_point connectBy = Clock::now() + std::chrono::milliseconds(kConnectMs);
    while (::connect(socket.fd(), AsAddress(*address), sizeof(*address)) != 0) {
        if (errno == EISCONN) break;  // an interrupted attempt that went through
        // A full queue or a signal leads to another attempt. Other errors, such as a missing
        // endpoint or a refused connection, mean at once that no program listens.
        if ((!WouldBlock() && errno != EINTR) || MillisecondsLeft(connectBy) == 0)
            return Delivery::NoProgram;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const QByteArray request = EncodeRequest(files);
    // The four header bytes are left out, as the limit in TakeRequest applies to the body alone.
    if (request.size() - 4 > kMaxRequestBytes || qsizetype(files.size()) > kMaxRequestFiles) {
        qWarning("quavero: too many files to hand to the running program");
        return Delivery::Unanswered;
    }
    const Clock::time_point writtenBy = Clock::now() + std::chrono::milliseconds(kReplyMs);
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n = Send(socket, request.constData() + sent, size_t(request.size() - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        // A full send buffer is waited out, but the deadline is shared by the whole request,
        // however many pieces it takes.
        if (!WouldBlock() || !WaitFor(socket, POLLOUT, writtenBy)) break;
    }
    QByteArray reply;
    if (sent == request.size()) {
        char chunk[64];
        // The reply may come in pieces, and each wait gets the full kReplyMs again.
        while (reply.size() < kReply.size() &&
               WaitFor(socket, POLLIN, Clock::now() + std::chrono::milliseconds(kReplyMs))) {
            const ssize_t n = Receive(socket, chunk, sizeof(chunk));
            if (n > 0) reply.append(chunk, n);
            else if (n == 0 || !WouldBlock()) break;
        }
    }
    if (reply.startsWith(kReply)) return Delivery::Delivered;
    qWarning("quavero: the running program did not take the files");
    return Delivery::Unanswered;
}

void SingleInstance::accept() {
    // One activation can stand for several waiting connections, so they are taken until accept4
    // reports an error, normally that none is left.
    for (;;) {
        const int fd = ::accept4(server_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The peer belongs to this object and deletes itself once its connection is closed.
        new Peer(Socket(fd), this);
    }
}

}  // namespace quavero
