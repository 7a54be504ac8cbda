#include "ui/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace quavero {

QStringList AbsoluteFileArguments(const QStringList& arguments, const QString& workingFolder) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QDir base(workingFolder);
    QStringList out;
    for (const QString& arg : arguments) {
        if (arg.isEmpty()) continue;
        // A name such as "live: take 2.mp3" that exists here is a file, not an address.
        if (scheme.match(arg).hasMatch() && !base.exists(arg)) {
            const QUrl url(arg);
            out << (url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : arg);
            continue;
        }
        out << QDir::cleanPath(base.absoluteFilePath(arg));
    }
    return out;
}

QStringList ParseCommandLine() { return ParseCommandLine(QCoreApplication::arguments()); }

QStringList ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Plays a media file and keeps a playlist beside it. The first file "
                           "named is opened, the others are added to the playlist; a program "
                           "already running for the same data folder takes them over."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Media files, as paths or file:// addresses."),
                                 QStringLiteral("[FILE_OR_URI...]"));
    parser.process(arguments);
    return AbsoluteFileArguments(parser.positionalArguments(), QDir::currentPath());
}

std::optional<QStringList> PlainFileArguments(int argc, const char* const* argv,
                                              const QString& workingFolder) {
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') return std::nullopt;
        // As QCoreApplication reads its arguments.
        words << QString::fromLocal8Bit(argv[i]);
    }
    return AbsoluteFileArguments(words, workingFolder);
}

}  // namespace quavero
