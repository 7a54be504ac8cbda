// The adapters of files from outside: command-line names, the hand-over message between two
// starts and its endpoint, and what a drop carries.

#include "ui/CommandLine.h"
#include "ui/DropTarget.h"
#include "ui/SingleInstance.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quavero {
namespace {

TEST(CommandLineFiles, BecomeAbsoluteLocalPaths) {
    QTemporaryDir here;
    QDir(here.path()).mkdir(QStringLiteral("live: take 2.mp3"));
    const QString cwd = here.path();
    const QStringList got = AbsoluteFileArguments(
            {QStringLiteral("music/Café del mar.mp3"), QStringLiteral("../up/x.wav"),
             QStringLiteral("/abs/./a b.mid"),
             QStringLiteral("file:///m/Caf%C3%A9%20del%20mar.mp3"),
             QStringLiteral("file:///m/Café 2.wav"), QStringLiteral("live: take 2.mp3"),
             QStringLiteral("https://example.com/a.mp3"), QString()},
            cwd);
    EXPECT_EQ(
            got,
            (QStringList{cwd + QStringLiteral("/music/Café del mar.mp3"),
                         QDir::cleanPath(cwd + QStringLiteral("/../up/x.wav")),
                         QStringLiteral("/abs/a b.mid"), QStringLiteral("/m/Café del mar.mp3"),
                         QStringLiteral("/m/Café 2.wav"), cwd + QStringLiteral("/live: take 2.mp3"),
                         QStringLiteral("https://example.com/a.mp3")}));
}

// A line without options is read without the parser; it must give what the parser gives,
// and every word that may be an option goes to the parser.
TEST(CommandLineFiles, PlainLineReadsAsTheParserReadsIt) {
    const QString cwd = QDir::currentPath();
    const std::vector<std::vector<const char*>> plain = {
            {"quavero"},
            {"quavero", "a.mp3", "Caf\xc3\xa9 del mar.mp3", "", "../b c.wav"},
            {"quavero", "file:///m/Caf%C3%A9.mp3", "x-y.mid", "https://example.com/a.mp3"},
    };
    for (const auto& argv : plain) {
        QStringList words;
        for (const char* a : argv) words << QString::fromLocal8Bit(a);
        const auto got = PlainFileArguments(static_cast<int>(argv.size()), argv.data(), cwd);
        ASSERT_TRUE(got.has_value()) << argv.size();
        EXPECT_EQ(*got, ParseCommandLine(words));
    }
    for (const char* option : {"--help", "-v", "--", "-", "--version"}) {
        const std::vector<const char*> argv = {"quavero", "a.mp3", option};
        EXPECT_FALSE(PlainFileArguments(3, argv.data(), cwd).has_value()) << option;
    }
}

TEST(HandOverRequest, RoundTripsPathsAndWaitsForTheWholeMessage) {
    const QStringList files{QStringLiteral("/m/Café del mar.mp3"), QStringLiteral("/m/\"q\",x")};
    const QByteArray bytes = EncodeRequest(files);
    QByteArray buffer = bytes.left(bytes.size() - 1);
    EXPECT_FALSE(TakeRequest(buffer).has_value());
    buffer = bytes + EncodeRequest({});
    EXPECT_EQ(TakeRequest(buffer), files);
    EXPECT_EQ(TakeRequest(buffer), QStringList());
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(HandOverRequest, RefusesOversizedAndMalformedMessages) {
    QByteArray tooLong("\x00\x10\x00\x01", 4);  // announces 1 MiB + 1
    EXPECT_THROW(TakeRequest(tooLong), std::runtime_error);
    for (const char* body : {"{\"a\":1}", "[1,2]", "not json"}) {
        QByteArray msg(4, '\0');
        msg[3] = static_cast<char>(qstrlen(body));
        msg += body;
        EXPECT_THROW(TakeRequest(msg), std::runtime_error) << body;
    }
}

TEST(HandOverEndpoint, IsOnePerDataFolderAndPrivateToTheUser) {
    QTemporaryDir a, b;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", a.path().toUtf8());
    const QString name = InstanceServerName(a.path().toStdString());
    EXPECT_TRUE(name.startsWith(a.path() + QStringLiteral("/quavero-")));
    EXPECT_EQ(name, InstanceServerName((a.path() + QStringLiteral("/./")).toStdString()));
    EXPECT_NE(name, InstanceServerName(b.path().toStdString()));
    if (saved.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", saved);
}

// What a client that is not a start of the program gets back: the bytes until the
// program closes the connection.
QByteArray SendRaw(const QString& endpoint, const QByteArray& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(endpoint);
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    QByteArray reply = "no connection";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        reply.clear();
        (void)::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        char chunk[64];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof(chunk))) > 0;) reply.append(chunk, n);
    }
    ::close(fd);
    return reply;
}

TEST(HandOverEndpoint, TakesOverALeftEndpointAndDeliversOnlyWholeRequests) {
    QTemporaryDir runtime;
    const QString name = runtime.filePath(QStringLiteral("quavero-endpoint"));
    QFile left(name);  // what a killed program leaves behind
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    std::vector<QStringList> requests;
    {
        SingleInstance first(name);
        QObject::connect(&first, &SingleInstance::requested,
                         [&requests](const QStringList& files) { requests.push_back(files); });
        ASSERT_EQ(first.start({}), SingleInstance::Outcome::Listening);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        QByteArray malformed, oversized;
        SingleInstance::Outcome second = SingleInstance::Outcome::Alone;
        QEventLoop loop;
        std::thread other([&] {
            malformed = SendRaw(name, QByteArray("\0\0\0\3abc", 7));
            oversized = SendRaw(name, QByteArray("\0\x10\0\x01", 4));
            second = SingleInstance(name).start({QStringLiteral("/m/Café 1.wav")});
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        other.join();
        EXPECT_EQ(malformed, QByteArray());
        EXPECT_EQ(oversized, QByteArray());
        EXPECT_EQ(second, SingleInstance::Outcome::HandedOver);
        EXPECT_EQ(requests, std::vector<QStringList>{{QStringLiteral("/m/Café 1.wav")}});
        EXPECT_FALSE(QFile::exists(name + QStringLiteral(".lock")));
    }
    EXPECT_FALSE(QFile::exists(name)) << "the endpoint goes with the program";
}

TEST(DroppedData, LocalFilesArePathsAndAnythingElseIsKeptAsText) {
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(QStringLiteral("/m/Café 1.wav")),
                  QUrl(QStringLiteral("https://example.com/a.mp3"))});
    const auto items = DroppedItems(urls);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "/m/Café 1.wav");
    EXPECT_TRUE(items[0].localFile);
    EXPECT_EQ(items[1].text, "https://example.com/a.mp3");
    EXPECT_FALSE(items[1].localFile);

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    const auto words = DroppedItems(text);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_FALSE(words[0].localFile);
}

}  // namespace
}  // namespace quavero
