#pragma once

#include <string>

namespace quavero {

// A file dialog's settings and the file name it keeps between uses: it offers the name it
// holds, takes the user's choice, and keeps the old name when the user cancels (whether the
// user chose is the result of showing it, see Dialogs).
// The filter is "Description|patterns|Description|patterns…", patterns split by ';'.
struct CommonDialog {
    std::string fileName;
    std::string dialogTitle;
    std::string filter;
    std::string defaultExt;  // without the dot; added to a saved name typed without one
};

}  // namespace quavero
