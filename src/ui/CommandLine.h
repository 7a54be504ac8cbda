#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quavero {

// The files named on the command line, each as an absolute local path of the bytes the words
// hold (a name need not be UTF-8): file:// addresses are decoded to the bytes they escape,
// relative names are taken from the folder the program was started in. Any other address is
// kept as it was given; opening it then fails as any unplayable name does. An empty word
// stays empty, for the window to refuse.
std::vector<std::string> AbsoluteFileArguments(const std::vector<std::string>& words,
                                               const std::string& workingFolder);

// Parses a command line given as its words, the program's name first (--help and --version
// end the program there, as usual), and returns its files, made absolute.
std::vector<std::string> ParseCommandLine(int argc, const char* const* argv);

// The files of a command line in which no word starts with "-", as ParseCommandLine reads
// them, without the application object the parser needs; nothing when a word may be an
// option. Most starts name no option, and an application object made only to read the
// line would cost each of them.
std::optional<std::vector<std::string>> PlainFileArguments(int argc, const char* const* argv,
                                                           const std::string& workingFolder);

// The folder the program was started in, as the system names it.
std::string WorkingFolder();

}  // namespace quavero
