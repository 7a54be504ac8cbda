#include "ui/CommandLine.h"

#include "ui/FileAddress.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace quavero {

namespace {

// Latin-1 gives each byte one character and back, so Qt's rules for paths and addresses
// run on a name's bytes without decoding them as text.
QString Latin1(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string Bytes(const QString& latin1) {
    const QByteArray b = latin1.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
std::string CleanPath(std::string_view path) { return Bytes(QDir::cleanPath(Latin1(path))); }

}  // namespace

std::vector<std::string> AbsoluteFileArguments(const std::vector<std::string>& words,
                                               const std::string& workingFolder) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    std::vector<std::string> out;
    for (const std::string& word : words) {
        // An empty word names no file; kept, it is refused with the others of its request.
        if (word.empty()) {
            out.push_back(word);
            continue;
        }
        const std::string here = word.front() == '/' ? word : workingFolder + '/' + word;
        std::error_code absent;
        // A name such as "live: take 2.mp3" that exists here is a file, not an address.
        if (scheme.match(Latin1(word)).hasMatch() && !std::filesystem::exists(here, absent)) {
            const std::optional<std::string> local = LocalPathOfUrl(UrlOfBytes(word));
            out.push_back(local ? CleanPath(*local) : word);
            continue;
        }
        out.push_back(CleanPath(here));
    }
    return out;
}

std::vector<std::string> ParseCommandLine(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Plays a media file and keeps a playlist beside it. The first file "
                           "named is opened, the others are added to the playlist; a program "
                           "already running for the same data folder takes them over."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Media files, or playlist files (.m3u, .m3u8, "
                                                ".pls, .xspf) for the files they name, as "
                                                "paths or file:// addresses."),
                                 QStringLiteral("[FILE_OR_URI...]"));
    parser.process(arguments);
    // Every option ends the program, so what is left are its files and the "--" before them;
    // they are taken from the words themselves, the parser's being decoded text.
    std::vector<std::string> words;
    bool dashes = false;
    for (int i = 1; i < argc; ++i) {
        if (!dashes && std::strcmp(argv[i], "--") == 0) dashes = true;
        else words.emplace_back(argv[i]);
    }
    if (words.size() != static_cast<std::size_t>(parser.positionalArguments().size())) {
        words.clear();
        for (const QString& file : parser.positionalArguments())
            words.push_back(QFile::encodeName(file).toStdString());
    }
    return AbsoluteFileArguments(words, WorkingFolder());
}

std::optional<std::vector<std::string>> PlainFileArguments(int argc, const char* const* argv,
                                                           const std::string& workingFolder) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') return std::nullopt;
        words.emplace_back(argv[i]);
    }
    return AbsoluteFileArguments(words, workingFolder);
}

std::string WorkingFolder() {
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    return failed ? std::string() : here.string();
}

}  // namespace quavero
