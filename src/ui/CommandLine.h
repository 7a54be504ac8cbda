#pragma once

#include <QString>
#include <QStringList>

namespace quavero {

// The files named on the command line, each as an absolute local path: file:// addresses
// are decoded, relative names are taken from the folder the program was started in. Any
// other address is kept as it was given; opening it then fails as any unplayable name does.
QStringList AbsoluteFileArguments(const QStringList& arguments, const QString& workingFolder);

// Parses the command line of the running application (--help and --version end the program
// there, as usual) and returns its files, made absolute.
QStringList ParseCommandLine();

}  // namespace quavero
