// A session-bus peer for the end-to-end journeys, on the bus of DBUS_SESSION_BUS_ADDRESS:
//   hold NAME        owns NAME with the program's hand-over object and prints each hand-over
//                    it is given ("holding" first, then "got N: PATH..."), until killed
//   flood DEST N BYTES LAST
//                    sends N OpenUri calls of file addresses about BYTES long to the media
//                    player DEST without waiting for answers, then LAST and waits for its
//                    answer; prints "sent", or "unanswered: ERROR"
//   poll DEST SECONDS
//                    reads PlaybackStatus of DEST every 50 ms; prints each answer's time in
//                    ms, then "max MS"
#include <QByteArrayList>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

class Holder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quavero.Quavero.Instance")
public slots:
    Q_SCRIPTABLE void Open(const QByteArrayList& files) {
        std::printf("got %d:", int(files.size()));
        for (const QByteArray& f : files) std::printf(" %s", f.constData());
        std::printf("\n");
        std::fflush(stdout);
    }
};

int Hold(const QString& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    Holder holder;
    if (!bus.registerObject(QStringLiteral("/org/quavero/Quavero"), &holder,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(name)) {
        std::fprintf(stderr, "cannot hold %s: %s\n", qPrintable(name),
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

QDBusMessage PlayerCall(const QString& dest, const QString& method) {
    return QDBusMessage::createMethodCall(dest, QStringLiteral("/org/mpris/MediaPlayer2"),
                                          QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
}

int Flood(const QString& dest, int count, int bytes, const QString& last) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString prefix = QStringLiteral("file:///flood/");
    for (int i = 0; i < count; ++i) {
        // Folders of 200 bytes: no name is longer than a file system allows.
        QString uri = prefix + QString::number(i);
        while (uri.size() < bytes - 5)
            uri += QLatin1Char('/') +
                   QString(std::min<qsizetype>(199, bytes - 5 - uri.size()), QLatin1Char('x'));
        uri += QStringLiteral(".wav");
        QDBusMessage call = PlayerCall(dest, QStringLiteral("OpenUri"));
        call << uri;
        call.setAutoStartService(false);
        bus.asyncCall(call);
    }
    QDBusMessage call = PlayerCall(dest, QStringLiteral("OpenUri"));
    call << last;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
    if (reply.type() == QDBusMessage::ReplyMessage) std::printf("sent\n");
    else std::printf("unanswered: %s\n", qPrintable(reply.errorName()));
    return 0;
}

int Poll(const QString& dest, double seconds) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QElapsedTimer all;
    all.start();
    qint64 worst = 0;
    while (all.elapsed() < seconds * 1000) {
        QDBusMessage get = QDBusMessage::createMethodCall(
                dest, QStringLiteral("/org/mpris/MediaPlayer2"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
        QElapsedTimer one;
        one.start();
        const QDBusMessage reply = bus.call(get, QDBus::Block, 240000);
        const qint64 ms = one.elapsed();
        worst = std::max(worst, ms);
        std::printf("%lld%s\n", static_cast<long long>(ms),
                    reply.type() == QDBusMessage::ReplyMessage ? "" : " error");
        std::fflush(stdout);
        if (ms < 50) QThread::msleep(50 - ms);
    }
    std::printf("max %lld\n", static_cast<long long>(worst));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<QByteArrayList>();
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("hold")) return Hold(args[2]);
    if (args.size() == 6 && args[1] == QStringLiteral("flood"))
        return Flood(args[2], args[3].toInt(), args[4].toInt(), args[5]);
    if (args.size() == 4 && args[1] == QStringLiteral("poll"))
        return Poll(args[2], args[3].toDouble());
    std::fprintf(stderr, "usage: hold NAME | flood DEST N BYTES LAST | poll DEST SECONDS\n");
    return 2;
}

#include "bus_tool.moc"
