#pragma once

#include "app/MediaControls.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quavero {

class MprisObject;
class MprisState;
class WindowJobs;

// The program on the session bus as a media player, so the media keys, the desktop's media
// panel and playerctl drive it. It only translates: the state and the commands are the
// media controls'. The bus's side (MprisObject) answers from what this last showed it.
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
    // The position jumped by other means than the bus (the position slider).
    void positionJumped();

    static QString trackPath(const TrackInfo& track);
    // The serial of a track's path; none for a path that names no track of ours.
    static std::optional<int> trackSerial(const QString& path);
    // A path's file address and back, byte for byte (a path need not be valid UTF-8); an
    // address of another kind or host gives none, an empty one or one with an empty path
    // an empty path.
    static QString fileUri(const std::string& path);
    static std::optional<std::string> pathOfFileUri(const QString& uri);
    static QVariantMap trackMetadata(const TrackInfo& track);

private:
    void announceSoon();
    void announce();
    void seeked(std::int64_t positionUs);

    MediaControls& controls_;
    std::shared_ptr<MprisState> shown_;
    std::shared_ptr<WindowJobs> jobs_;
    MprisObject* object_ = nullptr;
    MediaControlsState announced_;
    bool pending_ = false;
    bool started_ = false;
    std::function<void()> raise_;
    Connection changed_;
    Connection seeked_;
};

}  // namespace quavero
