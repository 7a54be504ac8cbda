#pragma once

#include "core/Control.h"

#include <QColor>
#include <QPalette>

namespace quavero {

// A window colour as the desktop shows it: fixed colours as they are, the three system
// roles from the desktop palette (highlighted text, button face, button text).
inline QColor ToQColor(Color c, const QPalette& palette) {
    if (IsSystemColor(c)) {
        switch (c & 0xFF) {
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button);
        case 18: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace quavero
