#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quavero {

// The files named on the command line, each as an absolute local path: file:// addresses
// are decoded, relative names are taken from the folder the program was started in. Any
// other address is kept as it was given; opening it then fails as any unplayable name does.
QStringList AbsoluteFileArguments(const QStringList& arguments, const QString& workingFolder);

// Parses the command line of the running application (--help and --version end the program
// there, as usual) and returns its files, made absolute.
QStringList ParseCommandLine();
// The same for a command line given as its words, the program's name first.
QStringList ParseCommandLine(const QStringList& arguments);

// The files of a command line in which no word starts with "-", as ParseCommandLine reads
// them, without the application object the parser needs; nothing when a word may be an
// option. Most starts name no option, and an application object made only to read the
// line would cost each of them.
std::optional<QStringList> PlainFileArguments(int argc, const char* const* argv,
                                              const QString& workingFolder);

}  // namespace quavero
