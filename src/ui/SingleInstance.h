#pragma once

#include "core/FolderLock.h"

#include <QByteArrayList>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QThread>

#include <string>

namespace quavero {

// One program runs for each data folder. On the session bus it owns a well-known name made
// from the folder's real path, and a second start hands its files to it with one method
// call on that name (the paths as bytes, as the file system names them). The name goes
// with its owner's process, so no start ever finds one left behind. Whether or not there is
// a bus, the running program holds a lock on the data folder itself: a start that cannot
// reach it over a bus (another bus, or none) says which program holds the folder and ends.
QString InstanceBusName(const std::string& dataFolder);
inline constexpr char kInstancePath[] = "/org/quavero/Quavero";
inline constexpr char kInstanceInterface[] = "org.quavero.Quavero.Instance";
// How long a second start waits for the running program to answer its hand-over.
inline constexpr int kHandOverAnswerMs = 5000;

// The hand-over object on the bus. It lives in a thread of its own, so that a call is
// answered at once even while the window is busy; the files reach the window once it is free.
class InstanceEndpoint : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quavero.Quavero.Instance")
public slots:
    // The files of another start (none to only bring the window to the front). Only the
    // user's own programs are answered: a caller that cannot be checked (one that has gone
    // before the call is read) is refused.
    Q_SCRIPTABLE void Open(const QByteArrayList& files);

signals:
    void requested(const QByteArrayList& files);
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Running,     // this start is the program for the folder
        HandedOver,  // the running program took the files: end with 0
        NoAnswer,    // sent, but the running program did not answer in time: it may still
                     // open them
        Refused,     // another program runs for the folder and cannot be reached: end with
                     // 1, nothing written
        Alone,       // no single instance: this start runs on its own
    };

    // On the given connection to the session bus (the one the media controls use).
    explicit SingleInstance(std::string dataFolder,
                            QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the program for the folder, or hands the files (none to only bring its window
    // to the front) to the one that is. Says on standard error whatever is not a plain
    // hand-over or start.
    Outcome start(const QByteArrayList& files);

    // The program ends: the bus name goes now, so that a start from here on waits for the
    // data folder's lock (held until the last save is written) rather than hand its files to
    // a program that no longer opens them.
    void leave();

signals:
    // Another start handed these files over (possibly none).
    void requested(const QByteArrayList& files);

private:
    Outcome startOnBus(const QByteArrayList& files);
    // Whether this start may run with the data folder's lock as it stands; says why not (a
    // program of this user's holds it), or why it runs without it.
    bool mayRun(FolderLock::Result locked);

    std::string folder_;
    QDBusConnection bus_;
    QString name_;
    QThread* answering_;
    InstanceEndpoint* endpoint_;
    bool serving_ = false;
    FolderLock lock_;
};

}  // namespace quavero
