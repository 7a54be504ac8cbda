/*
 * Publishes a MediaControls object on the session bus as an MPRIS player. Two adaptors owned by
 * the service answer reads straight from the controls, while their commands are put off to the
 * event loop, mostly through later(). In the other direction, changes of the controls are gathered
 * into one PropertiesChanged signal holding just what differs from announced_, the state last
 * published. Nothing is sent until start() has succeeded and set started_. The static helpers turn
 * tracks and file paths into the ids, addresses and metadata that go over the bus, and back.
 */
#include "ui/MprisService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace quavero {

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.quavero");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackPrefix = QStringLiteral("/org/mpris/MediaPlayer2/quavero/track/");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

QString Q(const std::string& s) { return QString::fromStdString(s); }

void SayOnStandardError(const QString& words) {
    // The converted bytes are a temporary that lives until fprintf returns, so the pointer must
    // not be kept beyond this statement.
    std::fprintf(stderr, "Quavero: %s\n", words.toLocal8Bit().constData());
}

}  // namespace

// --- org.mpris.MediaPlayer2 -------------------------------------------------------------------

MprisRootAdaptor::MprisRootAdaptor(MprisService& service) :
    QDBusAbstractAdaptor(&service), service_(service) {}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    QStringList types;
    for (const std::string& type : MediaMimeTypes()) types << Q(type);
    return types;
}

void MprisRootAdaptor::Raise() {
    // Put off so that the slot returns, and the caller is answered, before the window comes up.
    // With the service as context, the timer is dropped if the service is destroyed first.
    QTimer::singleShot(0, &service_, [this] { service_.raise(); });
}

void MprisRootAdaptor::Quit() {
    service_.later([](MediaControls& c) { c.quit(); });
}

// --- org.mpris.MediaPlayer2.Player ------------------------------------------------------------

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service) :
    QDBusAbstractAdaptor(&service), service_(service) {}

// The getters ask the controls anew on each call; announced_ serves only to find differences and
// is not what clients read.
QString MprisPlayerAdaptor::playbackStatus() const {
    return QString::fromLatin1(PlaybackStatusName(service_.controls().state().status));
}
double MprisPlayerAdaptor::rate() const { return service_.controls().state().rate; }
void MprisPlayerAdaptor::setRate(double rate) {
    // The write returns before the command has run, so a read that comes in between still gives
    // the old rate.
    service_.later([rate](MediaControls& c) { c.setRate(rate); });
}
QVariantMap MprisPlayerAdaptor::metadata() const {
    return MprisService::trackMetadata(service_.controls().state().track);
}
double MprisPlayerAdaptor::volume() const { return service_.controls().state().volume; }
void MprisPlayerAdaptor::setVolume(double volume) {
    service_.later([volume](MediaControls& c) { c.setVolume(volume); });
}
qlonglong MprisPlayerAdaptor::position() const { return service_.controls().positionUs(); }
bool MprisPlayerAdaptor::canGoNext() const { return service_.controls().state().canGoNext; }
bool MprisPlayerAdaptor::canGoPrevious() const { return service_.controls().state().canGoPrevious; }
bool MprisPlayerAdaptor::canPlay() const { return service_.controls().state().canPlay; }
bool MprisPlayerAdaptor::canPause() const { return service_.controls().state().canPause; }
bool MprisPlayerAdaptor::canSeek() const { return service_.controls().state().canSeek; }

void MprisPlayerAdaptor::Next() {
    service_.later([](MediaControls& c) { c.next(); });
}
void MprisPlayerAdaptor::Previous() {
    service_.later([](MediaControls& c) { c.previous(); });
}
void MprisPlayerAdaptor::Pause() {
    service_.later([](MediaControls& c) { c.pause(); });
}
void MprisPlayerAdaptor::PlayPause() {
    service_.later([](MediaControls& c) { c.playPause(); });
}
void MprisPlayerAdaptor::Stop() {
    service_.later([](MediaControls& c) { c.stop(); });
}
void MprisPlayerAdaptor::Play() {
    service_.later([](MediaControls& c) { c.play(); });
}
void MprisPlayerAdaptor::Seek(qlonglong offset) {
    service_.later([offset](MediaControls& c) { c.seek(offset); });
}
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    const QString path = trackId.path();
    bool ok = path.startsWith(kTrackPrefix);
    // The id ".../quavero/track/7" gives serial 7. An id without the prefix, such as the one for
    // no track, or with anything but a number after it leaves ok false.
    const int serial = ok ? path.mid(kTrackPrefix.size()).toInt(&ok) : 0;
    if (!ok) return;  // not a track of ours
    service_.later([serial, position](MediaControls& c) { c.setPosition(serial, position); });
}
void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    // An address of no local file does nothing; an empty path is refused as in any open.
    std::optional<std::string> path = MprisService::pathOfFileUri(uri);
    if (!path) return;
    service_.later([path = std::move(*path)](MediaControls& c) { c.openFile(path); });
}

// --- The service --------------------------------------------------------------------------------

MprisService::MprisService(MediaControls& controls, QObject* parent) :
    QObject(parent),
    controls_(controls),
    root_(new MprisRootAdaptor(*this)),
    player_(new MprisPlayerAdaptor(*this)) {
    // A first baseline; start() takes a fresh one.
    announced_ = controls_.state();
    changed_ = controls_.changed.connect([this] { announceSoon(); });
    seeked_ = controls_.seeked.connect([this](std::int64_t us) {
        if (started_) emit player_->Seeked(us);
    });
}

MprisService::~MprisService() = default;

// Tries the plain name first, then one with the process id, such as
// org.mpris.MediaPlayer2.quavero.instance4321. On failure started_ stays false, so later changes
// are not sent.
bool MprisService::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Each failure is one line, and the program goes on without the media controls.
    auto fail = [&bus](const char* what) {
        SayOnStandardError(QStringLiteral("%1 (%2); the desktop's media controls are off")
                                   .arg(QString::fromLatin1(what), bus.lastError().message()));
        return false;
    };
    if (!bus.isConnected()) return fail("no session bus");
    // The object comes before the name, so a client that sees the name appear can already call it.
    // ExportAdaptors exports the adaptors that are children of this object, which is why the
    // constructor creates them.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors))
        return fail("the media player object could not be registered");
    // A second player takes a name of its own, as the media controls allow.
    if (!bus.registerService(kServiceName) &&
        !bus.registerService(kServiceName + QStringLiteral(".instance") +
                             QString::number(QCoreApplication::applicationPid()))) {
        // Takes the registration back, so that a failed start leaves no object exported.
        bus.unregisterObject(kObjectPath);
        return fail("the media player name could not be taken");
    }
    started_ = true;
    // Changes made before this point were ignored by announceSoon(); with a new baseline the first
    // signal carries only what changes from now on.
    announced_ = controls_.state();
    return true;
}

void MprisService::later(std::function<void(MediaControls&)> command) {
    // The service is the timer's context, so a command still waiting when it is destroyed is never
    // run.
    QTimer::singleShot(0, this, [this, command = std::move(command)] { command(controls_); });
}

void MprisService::raise() {
    if (raise_) raise_();
    else controls_.raise();
}

// announce() does not compare positions, so a jump reaches clients only as a Seeked signal.
void MprisService::positionJumped() {
    if (started_) emit player_->Seeked(controls_.positionUs());
}

// The id for no track lies outside kTrackPrefix, so a client that sends it back to SetPosition is
// ignored.
QString MprisService::trackPath(const TrackInfo& track) {
    return track.open ? kTrackPrefix + QString::number(track.serial) : kNoTrack;
}

QString MprisService::fileUri(const std::string& path) {
    const QByteArray bytes(path.data(), qsizetype(path.size()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

std::optional<std::string> MprisService::pathOfFileUri(const QString& uri) {
    // An empty address gives an empty path, not nullopt, so OpenUri still hands it on to
    // openFile().
    if (uri.isEmpty()) return std::string();
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("file") ||
        !(url.host().isEmpty() || url.host() == QStringLiteral("localhost")))
        return std::nullopt;
    // Takes the path still encoded and decodes it as bytes, the reverse of fileUri(): %FF comes
    // back as that single byte, which decoding to text would not preserve.
    const QString encoded = url.path(QUrl::FullyEncoded);
    return QByteArray::fromPercentEncoding(encoded.toLatin1()).toStdString();
}

// MprisObject calls this as well, from the connection's thread, so it must go on working from its
// argument alone.
QVariantMap MprisService::trackMetadata(const TrackInfo& track) {
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(trackPath(track))));
    if (!track.open) return m;
    // The cast picks a type that Qt marshals as a D-Bus 64-bit integer, "x".
    m.insert(QStringLiteral("mpris:length"), qlonglong(track.lengthUs));
    m.insert(QStringLiteral("xesam:url"), fileUri(track.path));
    m.insert(QStringLiteral("xesam:title"), Q(track.title));
    // Artists are a list of strings in this metadata, so the single name is sent as a list of one.
    // Here and below, an empty text or a number of 0 or less leaves its key out.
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
    // While an announcement is pending, further changes need no timer of their own, as announce()
    // reads the state when it runs.
    if (!started_ || pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { announce(); });
}

void MprisService::announce() {
    pending_ = false;
    const MediaControlsState now = controls_.state();
    // A reference, not a copy: every comparison must come before announced_ is overwritten below,
    // or nothing would ever differ.
    const MediaControlsState& was = announced_;
    QVariantMap changed;
    // A rate going from 1.0 to 1.5 with all else equal leaves a map with the single entry Rate =
    // 1.5.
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
    // A change undone before the timer fired, such as a volume going from 0.5 to 0.8 and back,
    // sends nothing.
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
            kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
    // The order is fixed by the signal: the interface, the changed values, then the names of
    // properties invalidated without a value, of which there are none here.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace quavero
