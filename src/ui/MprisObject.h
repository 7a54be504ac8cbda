#pragma once

#include "app/MediaControls.h"
#include "context/PlaySpeeds.h"
#include "ui/BusEntrance.h"

#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace quavero {

class MprisObject;

// What the media controls show, as the window last set it: read by the bus's thread.
class MprisState {
public:
    void set(const MediaControlsState& state, std::int64_t positionUs);
    MediaControlsState state() const;
    // Where a playing track has got to since it was set, at its speed.
    std::int64_t positionUs() const;

private:
    mutable std::mutex mutex_;
    MediaControlsState state_;
    std::int64_t positionUs_ = 0;
    std::chrono::steady_clock::time_point at_;
};

// org.mpris.MediaPlayer2: who the player is, and bringing its window up or ending it.
class MprisRootAdaptor : public QObject {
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
    explicit MprisRootAdaptor(MprisObject& object);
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
    MprisObject& object_;
};

// org.mpris.MediaPlayer2.Player: the transport, the track, volume and speed.
class MprisPlayerAdaptor : public QObject {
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
    explicit MprisPlayerAdaptor(MprisObject& object);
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
    MprisObject& object_;
};

// The media player object on the bus, answered in the connection's thread from what the
// window last showed. Its commands run in the window's thread once the call has been
// answered, so a question or an error report they show never holds the caller.
class MprisObject : public BusEntrance {
    Q_OBJECT
public:
    using Command = std::function<void(MediaControls&)>;
    // controls and raise are only used from the window's thread, through jobs.
    MprisObject(QDBusConnection bus, std::shared_ptr<const MprisState> state,
                std::shared_ptr<WindowJobs> jobs, MediaControls& controls,
                std::function<void()> raise);
    QString introspect(const QString& path) const override;

    MediaControlsState state() const { return state_->state(); }
    std::int64_t positionUs() const { return state_->positionUs(); }
    // A command (holding bytes of data) for the window, once the call has been answered.
    void later(Command command, std::size_t bytes = 0);
    void raise();

private:
    void answer(const QDBusMessage& call) override;
    QDBusMessage answerProperties(const QDBusMessage& call);
    QObject* adaptor(const QString& interface) const;

    std::shared_ptr<const MprisState> state_;
    std::shared_ptr<WindowJobs> jobs_;
    MediaControls& controls_;
    std::function<void()> raise_;
    MprisRootAdaptor* root_;
    MprisPlayerAdaptor* player_;
    bool refused_ = false;
};

}  // namespace quavero
