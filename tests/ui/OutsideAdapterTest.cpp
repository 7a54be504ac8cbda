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
    // The name exists on disk and begins like an address with the scheme "live". It must still be
    // taken as a file in the folder.
    QDir(here.path()).mkdir(QStringLiteral("live: take 2.mp3"));
    const std::string cwd = here.path().toStdString();
    const std::vector<std::string> got =
            AbsoluteFileArguments({"music/Café del mar.mp3", "../up/x.wav", "/abs/./a b.mid",
                                   "file:///m/Caf%C3%A9%20del%20mar.mp3", "file:///m/Café 2.wav",
                                   "live: take 2.mp3", "https://example.com/a.mp3", ""},
                                  cwd);
    // Eight words go in and seven come out: the empty one is dropped. Relative names are joined to
    // cwd and cleaned of dots, both spellings of a file address become plain paths, and the https
    // address passes unchanged.
    EXPECT_EQ(got,
              (std::vector<std::string>{
                      cwd + "/music/Café del mar.mp3",
                      QDir::cleanPath(here.path() + QStringLiteral("/../up/x.wav")).toStdString(),
                      "/abs/a b.mid", "/m/Café del mar.mp3", "/m/Café 2.wav",
                      cwd + "/live: take 2.mp3", "https://example.com/a.mp3"}));
}

// A name is bytes: one that is no UTF-8 keeps every byte, as a word or escaped in an address.
TEST(CommandLineFiles, KeepEveryByteOfANameThatIsNoText) {
    // The folder is no UTF-8 either, so joining folder and name has to work on bytes as well.
    const std::vector<std::string> got =
            AbsoluteFileArguments({"\xFF\xFE.wav", "file:///m/%FF%FE.wav",
                                   "file:///m/\xFF\xFE 2.wav", "file://localhost/m/%E9t%E9.mp3"},
                                  "/w/d\xE9j\xE0");
    EXPECT_EQ(got, (std::vector<std::string>{"/w/d\xE9j\xE0/\xFF\xFE.wav", "/m/\xFF\xFE.wav",
                                             "/m/\xFF\xFE 2.wav", "/m/\xE9t\xE9.mp3"}));
}

// A line without options is read without the parser; it must give what the parser gives,
// and every word that may be an option goes to the parser.
TEST(CommandLineFiles, PlainLineReadsAsTheParserReadsIt) {
    // ParseCommandLine takes no folder, so the other function is given the process's working
    // folder to make the results comparable.
    const std::string cwd = WorkingFolder();
    const std::vector<std::vector<const char*>> plain = {
            {"quavero"},
            {"quavero", "a.mp3", "Caf\xc3\xa9 del mar.mp3", "", "../b c.wav"},
            {"quavero", "file:///m/Caf%C3%A9.mp3", "x-y.mid", "https://example.com/a.mp3"},
            {"quavero", "\xFF\xFE.wav", "file:///m/%FF%FE.wav"},
    };
    for (const auto& argv : plain) {
        const int argc = static_cast<int>(argv.size());
        const auto got = PlainFileArguments(argc, argv.data(), cwd);
        // An empty optional means "ask the parser". The line without files must still give a
        // value, an empty list.
        ASSERT_TRUE(got.has_value()) << argv.size();
        EXPECT_EQ(*got, ParseCommandLine(argc, argv.data()));
    }
    // After "--" every word is a file, one that looks like an option too.
    const std::vector<const char*> dashes = {"quavero", "--", "-a.wav", "\xFF.wav"};
    EXPECT_EQ(ParseCommandLine(4, dashes.data()),
              (std::vector<std::string>{cwd + "/-a.wav", cwd + "/\xFF.wav"}));
    // One such word sends the whole line to the parser, even after a file name; a lone "-" and a
    // closing "--" count too.
    for (const char* option : {"--help", "-v", "--", "-", "--version"}) {
        const std::vector<const char*> argv = {"quavero", "a.mp3", option};
        EXPECT_FALSE(PlainFileArguments(3, argv.data(), cwd).has_value()) << option;
    }
}

TEST(HandOverRequest, RoundTripsPathsAndWaitsForTheWholeMessage) {
    // The third name has a zero byte inside, so its length of 10 is given; without it the string
    // would end after \xFE.
    const std::vector<std::string> files{"/m/Café del mar.mp3", "/m/\"q\",x",
                                         std::string("/m/\xFF\xFE\0.wav", 10)};
    const QByteArray bytes = EncodeRequest(files);
    QByteArray buffer = bytes.left(bytes.size() - 1);
    EXPECT_FALSE(TakeRequest(buffer).has_value());
    // Two messages back to back: a call takes one and leaves the rest in the buffer. The second
    // carries an empty list, which is a value and not the same as "not complete yet".
    buffer = bytes + EncodeRequest({});
    EXPECT_EQ(TakeRequest(buffer), files);
    EXPECT_EQ(TakeRequest(buffer), std::vector<std::string>());
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(HandOverRequest, RefusesOversizedAndMalformedMessages) {
    // The four bytes are the body's length, highest byte first: 0x00100001 is 1048577. No body
    // follows, so the refusal has to come from the length alone, without waiting for more.
    QByteArray tooLong("\x00\x10\x00\x01", 4);  // announces 1 MiB + 1
    EXPECT_THROW(TakeRequest(tooLong), std::runtime_error);
    for (const char* body : {"{\"a\":1}", "[1,2]", "not json", "[\"\\u0100\"]"}) {
        QByteArray msg(4, '\0');
        // These bodies are all shorter than 256 bytes, so the lowest length byte is enough. The
        // last body holds character 256, which fits in no single byte.
        msg[3] = static_cast<char>(qstrlen(body));
        msg += body;
        EXPECT_THROW(TakeRequest(msg), std::runtime_error) << body;
    }
}

TEST(HandOverEndpoint, IsOnePerDataFolderAndPrivateToTheUser) {
    QTemporaryDir a, b;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The endpoint's folder comes from this variable. It belongs to the whole process, so the old
    // value is put back below.
    qputenv("XDG_RUNTIME_DIR", a.path().toUtf8());
    const QString name = InstanceServerName(a.path().toStdString());
    EXPECT_TRUE(name.startsWith(a.path() + QStringLiteral("/quavero-")));
    EXPECT_EQ(name, InstanceServerName((a.path() + QStringLiteral("/./")).toStdString()));
    EXPECT_NE(name, InstanceServerName(b.path().toStdString()));
    // qgetenv gives an empty result for an unset variable, which is then removed again instead of
    // being set to nothing.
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
    // Stays if connect fails, so a missing endpoint cannot pass for the empty reply the test
    // expects.
    QByteArray reply = "no connection";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        reply.clear();
        (void)::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        char chunk[64];
        // read() gives 0 once the other side closes, so this blocks until the program drops the
        // connection.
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
    std::vector<std::vector<std::string>> requests;
    {
        // Lives in an inner block because its destructor must have run before the last check looks
        // for the endpoint.
        SingleInstance first(name);
        QObject::connect(
                &first, &SingleInstance::requested,
                [&requests](const std::vector<std::string>& files) { requests.push_back(files); });
        ASSERT_EQ(first.start({}), SingleInstance::Outcome::Listening);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        QByteArray malformed, oversized;
        // Starts as a value the test does not expect, so HandedOver can only come from the second
        // start.
        SingleInstance::Outcome second = SingleInstance::Outcome::Alone;
        QEventLoop loop;
        // The clients block until first reacts, and first does so from the event loop on this
        // thread. Calling them here would leave both sides waiting.
        std::thread other([&] {
            malformed = SendRaw(name, QByteArray("\0\0\0\3abc", 7));
            oversized = SendRaw(name, QByteArray("\0\x10\0\x01", 4));
            second = SingleInstance(name).start({"/m/Café 1.wav"});
            // Queued, so quit runs in the loop's own thread; posted before exec() has begun, it
            // waits there instead of being lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // The results below are written by the thread, so they are read only after it has ended.
        other.join();
        EXPECT_EQ(malformed, QByteArray());
        EXPECT_EQ(oversized, QByteArray());
        EXPECT_EQ(second, SingleInstance::Outcome::HandedOver);
        // A single entry proves that the two bad messages delivered nothing.
        EXPECT_EQ(requests, std::vector<std::vector<std::string>>{{"/m/Café 1.wav"}});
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

// A file manager escapes each byte of a name that is no UTF-8; the drop gives back the bytes.
TEST(DroppedData, AnEscapedNameGivesBackItsBytes) {
    QMimeData urls;
    urls.setUrls({QUrl(QStringLiteral("file:///m/%FF%FE.wav")),
                  QUrl(QStringLiteral("file:///m/tone.wav%00.txt")),
                  QUrl(QStringLiteral("file://otherhost/m/a.wav"))});
    const auto items = DroppedItems(urls);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "/m/\xFF\xFE.wav");
    EXPECT_TRUE(items[0].localFile);
    // %00 becomes a zero byte, and the length of 16 covers what follows it: 11 + 1 + 4. Cutting at
    // the zero would name another file, tone.wav.
    EXPECT_EQ(items[1].text, std::string("/m/tone.wav\0.txt", 16));
    EXPECT_TRUE(items[1].localFile);
    // A file address that names another host is no path on this machine.
    EXPECT_FALSE(items[2].localFile);
}

}  // namespace
}  // namespace quavero
