#pragma once

#include "context/AppContext.h"

#include <string>

namespace quavero {

std::string AboutText();
std::string BugReportText(const std::string& address);

// Prints the name, duration and exact length of the open file on the default printer,
// after the user confirms.
void PrintFileInfo(AppContext& ctx);
void ShowAbout(AppContext& ctx);
void ShowBugReportInfo(AppContext& ctx);

}  // namespace quavero
