#pragma once

#include "app/MediaControls.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quavero {

class MprisService;

// org.mpris.MediaPlayer2: who the player is, and bringing its window up or ending it.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService& service);
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Quavero"); }
    QString desktopEntry() const { return QStringLiteral("quavero"); }
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisService& service_;
};

// org.mpris.MediaPlayer2.Player: the transport, the track, volume and speed.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisService& service);
    QString playbackStatus() const;
    double rate() const;
    void setRate(double rate);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    double minimumRate() const { return kPlaySpeeds.front().rate; }
    double maximumRate() const { return kPlaySpeeds.back().rate; }
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString& Uri);

signals:
    void Seeked(qlonglong Position);

private:
    MprisService& service_;
};

// The program on the session bus as a media player, so the media keys, the desktop's media
// panel and playerctl drive it. It only translates: the state and the commands are the
// media controls'. Commands run from the event loop once the bus call has been answered, so
// a question or an error report they show never holds the caller.
class MprisService : public QObject {
    Q_OBJECT
public:
    explicit MprisService(MediaControls& controls, QObject* parent = nullptr);
    ~MprisService() override;

    // Takes the player's name on the session bus. Without a bus the program runs as before:
    // one line on standard error, and false.
    bool start();

    MediaControls& controls() { return controls_; }
    // How Raise brings the main window up (from a minimised state too); without one it is
    // activated as the program's own commands activate a window.
    void setRaise(std::function<void()> raise) { raise_ = std::move(raise); }
    void raise();
    // Runs a command of the media controls after the current bus call has been answered.
    void later(std::function<void(MediaControls&)> command);
    // The position jumped by other means than the bus (the position slider).
    void positionJumped();

    static QString trackPath(const TrackInfo& track);
    // A path's file address and back, byte for byte (a path need not be valid UTF-8); an
    // address of another kind or host gives none, an empty one or one with an empty path
    // an empty path.
    static QString fileUri(const std::string& path);
    static std::optional<std::string> pathOfFileUri(const QString& uri);
    static QVariantMap trackMetadata(const TrackInfo& track);

private:
    void announceSoon();
    void announce();

    MediaControls& controls_;
    MprisRootAdaptor* root_;
    MprisPlayerAdaptor* player_;
    MediaControlsState announced_;
    bool pending_ = false;
    bool started_ = false;
    std::function<void()> raise_;
    Connection changed_;
    Connection seeked_;
};

}  // namespace quavero
