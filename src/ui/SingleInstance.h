#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace quavero {

// The local endpoint of the program that runs for a data folder: one per folder and user.
// A full socket path in $XDG_RUNTIME_DIR (private to the user), else in the temporary folder.
QString InstanceServerName(const std::string& dataFolder);

// A handed-over request: a 4-byte big-endian length, then that many bytes of one JSON array
// of strings, the absolute paths (none to only bring the window to the front). A path is
// bytes, not text: each of its bytes is one character of its string, U+0000 to U+00FF.
inline constexpr qsizetype kMaxRequestBytes = 1 << 20;
inline constexpr qsizetype kMaxRequestFiles = 10000;
QByteArray EncodeRequest(const std::vector<std::string>& files);
// From the front of buffer: the files once a whole request is there (removed from buffer),
// nothing while it is incomplete. Throws std::runtime_error for a malformed or oversized one.
std::optional<std::vector<std::string>> TakeRequest(QByteArray& buffer);

// The start-up decision: hand the files to the program already running for this data
// folder, or become that program. A lock file makes the check and the listen one step, so
// two starts at once cannot both become it; an endpoint left by a killed program is removed
// and taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { HandedOver, Listening, Alone, Unanswered };

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Delivers files to a running program (HandedOver) or starts listening (Listening);
    // Alone when neither worked, and the program then simply runs on its own. Unanswered:
    // a program runs there but did not take the request (too large, or not answering), and
    // this start must not run beside it.
    Outcome start(const std::vector<std::string>& files);

signals:
    // Another start handed these files over (possibly none).
    void requested(const std::vector<std::string>& files);

private:
    enum class Delivery { Delivered, NoProgram, Unanswered };
    Delivery handOver(const std::vector<std::string>& files);
    bool listen();
    void accept();

    QString name_;
    // The listening socket's descriptor, watched through the Qt event loop.
    int server_ = -1;
    QSocketNotifier* incoming_ = nullptr;
};

}  // namespace quavero
