#pragma once

#include <QString>

#include <string>

namespace quavero {

// The program's texts are UTF-8 bytes; Qt's are QString.
inline QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace quavero
