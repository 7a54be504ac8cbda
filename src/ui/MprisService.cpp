#include "ui/MprisService.h"

#include "core/StandardError.h"
#include "ui/MprisObject.h"
#include "ui/QtString.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>
#include <QUrl>

namespace quavero {

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.quavero");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackPrefix = QStringLiteral("/org/mpris/MediaPlayer2/quavero/track/");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

}  // namespace

// --- The service --------------------------------------------------------------------------------

MprisService::MprisService(MediaControls& controls, QObject* parent) :
    QObject(parent),
    controls_(controls),
    shown_(std::make_shared<MprisState>()),
    jobs_(WindowJobs::make(this)) {
    announced_ = controls_.state();
    changed_ = controls_.changed.connect([this] { announceSoon(); });
    seeked_ = controls_.seeked.connect([this](std::int64_t us) { seeked(us); });
}

MprisService::~MprisService() {
    jobs_->close();
    if (object_) object_->close();
}

bool MprisService::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Each failure is one line, and the program goes on without the media controls.
    auto fail = [&bus](const char* what) {
        SayOnStandardError(QStringLiteral("%1 (%2); the desktop's media controls are off")
                                   .arg(QString::fromLatin1(what), bus.lastError().message())
                                   .toStdString());
        return false;
    };
    if (!bus.isConnected()) return fail("no session bus");
    announced_ = controls_.state();
    shown_->set(announced_, controls_.positionUs());
    object_ = new MprisObject(bus, shown_, jobs_, controls_, [this] { raise(); });
    if (!object_->open(kObjectPath)) {
        object_->close();
        object_ = nullptr;
        return fail("the media player object could not be registered");
    }
    // A second player takes a name of its own, as the media controls allow.
    if (!bus.registerService(kServiceName) &&
        !bus.registerService(kServiceName + QStringLiteral(".instance") +
                             QString::number(QCoreApplication::applicationPid()))) {
        object_->close();
        object_ = nullptr;
        return fail("the media player name could not be taken");
    }
    started_ = true;
    return true;
}

void MprisService::raise() {
    if (raise_) raise_();
    else controls_.raise();
}

void MprisService::positionJumped() { seeked(controls_.positionUs()); }

void MprisService::seeked(std::int64_t positionUs) {
    if (!started_) return;
    shown_->set(controls_.state(), positionUs);
    QDBusMessage signal =
            QDBusMessage::createSignal(kObjectPath, kPlayerInterface, QStringLiteral("Seeked"));
    signal << qlonglong(positionUs);
    QDBusConnection::sessionBus().send(signal);
}

QString MprisService::trackPath(const TrackInfo& track) {
    return track.open ? kTrackPrefix + QString::number(track.serial) : kNoTrack;
}

std::optional<int> MprisService::trackSerial(const QString& path) {
    bool ok = path.startsWith(kTrackPrefix);
    const int serial = ok ? path.mid(kTrackPrefix.size()).toInt(&ok) : 0;
    if (!ok) return std::nullopt;
    return serial;
}

QString MprisService::fileUri(const std::string& path) {
    const QByteArray bytes(path.data(), qsizetype(path.size()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

std::optional<std::string> MprisService::pathOfFileUri(const QString& uri) {
    if (uri.isEmpty()) return std::string();
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("file") ||
        !(url.host().isEmpty() || url.host() == QStringLiteral("localhost")))
        return std::nullopt;
    const QString encoded = url.path(QUrl::FullyEncoded);
    return QByteArray::fromPercentEncoding(encoded.toLatin1()).toStdString();
}

QVariantMap MprisService::trackMetadata(const TrackInfo& track) {
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(trackPath(track))));
    if (!track.open) return m;
    m.insert(QStringLiteral("mpris:length"), qlonglong(track.lengthUs));
    m.insert(QStringLiteral("xesam:url"), fileUri(track.path));
    m.insert(QStringLiteral("xesam:title"), Q(track.title));
    if (!track.artist.empty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{Q(track.artist)});
    if (!track.album.empty()) m.insert(QStringLiteral("xesam:album"), Q(track.album));
    const TrackDetails& d = track.details;
    if (d.trackNumber > 0) m.insert(QStringLiteral("xesam:trackNumber"), d.trackNumber);
    if (d.discNumber > 0) m.insert(QStringLiteral("xesam:discNumber"), d.discNumber);
    if (!d.albumArtist.empty())
        m.insert(QStringLiteral("xesam:albumArtist"), QStringList{Q(d.albumArtist)});
    QStringList genres;
    for (const std::string& genre : d.genres) genres << Q(genre);
    if (!genres.isEmpty()) m.insert(QStringLiteral("xesam:genre"), genres);
    if (!d.picturePath.empty()) m.insert(QStringLiteral("mpris:artUrl"), fileUri(d.picturePath));
    return m;
}

// Several controls change within one handler; their final state is announced once.
void MprisService::announceSoon() {
    if (!started_ || pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { announce(); });
}

void MprisService::announce() {
    pending_ = false;
    const MediaControlsState now = controls_.state();
    const MediaControlsState& was = announced_;
    shown_->set(now, controls_.positionUs());
    QVariantMap changed;
    auto put = [&changed](const char* name, bool differs, const QVariant& value) {
        if (differs) changed.insert(QString::fromLatin1(name), value);
    };
    put("PlaybackStatus", now.status != was.status,
        QString::fromLatin1(PlaybackStatusName(now.status)));
    put("Metadata", now.track != was.track, trackMetadata(now.track));
    put("Volume", now.volume != was.volume, now.volume);
    put("Rate", now.rate != was.rate, now.rate);
    put("CanPlay", now.canPlay != was.canPlay, now.canPlay);
    put("CanPause", now.canPause != was.canPause, now.canPause);
    put("CanSeek", now.canSeek != was.canSeek, now.canSeek);
    put("CanGoNext", now.canGoNext != was.canGoNext, now.canGoNext);
    put("CanGoPrevious", now.canGoPrevious != was.canGoPrevious, now.canGoPrevious);
    announced_ = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
            kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace quavero
