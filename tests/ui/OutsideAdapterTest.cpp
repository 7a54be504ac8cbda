// The adapters of files from outside: command-line names, the hand-over between two starts
// on the session bus, and what a drop carries.

#include "ui/CommandLine.h"
#include "ui/DropTarget.h"
#include "ui/SingleInstance.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <thread>
#include <vector>

namespace quavero {
namespace {

TEST(CommandLineFiles, BecomeAbsoluteLocalPaths) {
    QTemporaryDir here;
    QDir(here.path()).mkdir(QStringLiteral("live: take 2.mp3"));
    const std::string cwd = here.path().toStdString();
    const std::vector<std::string> got =
            AbsoluteFileArguments({"music/Café del mar.mp3", "../up/x.wav", "/abs/./a b.mid",
                                   "file:///m/Caf%C3%A9%20del%20mar.mp3", "file:///m/Café 2.wav",
                                   "live: take 2.mp3", "https://example.com/a.mp3", "", "file://"},
                                  cwd);
    // An empty word, or an address of an empty path, stays empty for the window to refuse
    // (made absolute, it would name the folder itself).
    EXPECT_EQ(got,
              (std::vector<std::string>{
                      cwd + "/music/Café del mar.mp3",
                      QDir::cleanPath(here.path() + QStringLiteral("/../up/x.wav")).toStdString(),
                      "/abs/a b.mid", "/m/Café del mar.mp3", "/m/Café 2.wav",
                      cwd + "/live: take 2.mp3", "https://example.com/a.mp3", "", ""}));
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

TEST(HandOverName, IsOnePerDataFolderAndAValidBusName) {
    QTemporaryDir a, b;
    const QString name = InstanceBusName(a.path().toStdString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^org\\.quavero\\.Quavero\\.i[0-9a-f]{16}$"))
                        .match(name)
                        .hasMatch())
            << name.toStdString();
    EXPECT_EQ(name, InstanceBusName((a.path() + QStringLiteral("/./")).toStdString()));
    EXPECT_NE(name, InstanceBusName(b.path().toStdString()));
}

// Two starts for one folder on the session bus, each on a connection of its own as two
// processes are: the second hands its paths over byte for byte (one is not UTF-8, one holds a
// NUL, which the window refuses later) and the
// first raises and opens them only once the call has been answered. The name goes with its
// owner, so the next start becomes the program.
TEST(HandOverOnTheBus, DeliversPathsAsBytesAndTheNameGoesWithItsOwner) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    QTemporaryDir folder;
    const std::string data = folder.path().toStdString();
    const QByteArrayList files{QByteArray("/m/Caf\xc3\xa9 1.wav"), QByteArray("/m/\xff\xfe.wav"),
                               QByteArray("/m/a\0b.wav", 10)};
    auto otherStart = [&data](const QByteArrayList& handed, const QString& connection) {
        SingleInstance::Outcome got = SingleInstance::Outcome::Alone;
        {
            QDBusConnection bus =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
            got = SingleInstance(data, bus).start(handed);
        }
        QDBusConnection::disconnectFromBus(connection);
        return got;
    };
    std::vector<QByteArrayList> requests;
    {
        SingleInstance first(data);
        QObject::connect(&first, &SingleInstance::requested,
                         [&requests](const QByteArrayList& got) { requests.push_back(got); });
        ASSERT_EQ(first.start({}), SingleInstance::Outcome::Running);

        SingleInstance::Outcome second = SingleInstance::Outcome::Alone;
        QEventLoop loop;
        std::thread other([&] {
            second = otherStart(files, QStringLiteral("second start"));
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        other.join();
        EXPECT_EQ(second, SingleInstance::Outcome::HandedOver);
        QCoreApplication::processEvents();
        EXPECT_EQ(requests, std::vector<QByteArrayList>{files});
    }
    SingleInstance::Outcome next = SingleInstance::Outcome::Alone;
    std::thread other([&] { next = otherStart({}, QStringLiteral("next start")); });
    other.join();
    EXPECT_EQ(next, SingleInstance::Outcome::Running);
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
