#include "MainWindowUiFixture.h"

#include "app/MediaControls.h"
#include "ui/MprisService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace quavero::test {

namespace {

QDBusMessage PlayerCall(const QString& to, const QString& interface, const QString& member) {
    QDBusMessage call = QDBusMessage::createMethodCall(
            to, QStringLiteral("/org/mpris/MediaPlayer2"), interface, member);
    call.setAutoStartService(false);
    return call;
}

// Runs the window's event loop until work, on a thread of its own, is done.
template <typename Work>
void WhileTheWindowRuns(Work work) {
    QEventLoop loop;
    std::thread other([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    other.join();
}

}  // namespace

// The bus library stops reading a connection while 63 MiB of its messages are held, and reads
// on once they are released; the resumption only takes effect in the connection's own thread.
// A flood larger than that while the window's thread is held (as by a long handler) leaves the
// media controls answering, also once the window runs again.
TEST_F(MainWindowUi, MediaControlsReadOnAfterAFloodWhileTheWindowIsHeld) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    MediaControls controls(app->context(), app->outside());
    MprisService mpris(controls);
    ASSERT_TRUE(mpris.start());
    const QString us = QDBusConnection::sessionBus().baseService();
    const QString name = QStringLiteral("flood");
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    ASSERT_TRUE(other.isConnected());

    // 80 calls of 1 MiB each, sent without waiting, while the window's thread is held (the
    // sleep is the busy handler, not a wait for anything).
    const QString uri = QStringLiteral("file:///flood/") + QString(1 << 20, QLatin1Char('x'));
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    for (int i = 0; i < 80; ++i) {
        QDBusMessage call = PlayerCall(us, player, QStringLiteral("OpenUri"));
        call << uri;
        other.asyncCall(call);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));

    QDBusMessage answer;
    WhileTheWindowRuns([&] {
        QDBusMessage get = PlayerCall(us, QStringLiteral("org.freedesktop.DBus.Properties"),
                                      QStringLiteral("Get"));
        get << player << QStringLiteral("PlaybackStatus");
        answer = other.call(get, QDBus::Block, 30000);
    });
    EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    QDBusConnection::disconnectFromBus(name);
}

}  // namespace quavero::test
