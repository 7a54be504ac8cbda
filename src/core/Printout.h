#pragma once

#include "core/Services.h"

namespace quavero {

// Every printout of the program (the open file's sheet, the lyrics) starts alike: in 14 pt,
// 125 layout units (1/1440 inch) from the left and 100 from the top of the printable area.
inline constexpr double kPrintFontPoints = 14;
inline constexpr int kPrintLeftUnits = 125;
inline constexpr int kPrintTopUnits = 100;

inline void StartPrintout(Printer& printer) {
    printer.setFontSize(kPrintFontPoints);
    printer.setCurrentX(kPrintLeftUnits);
    printer.setCurrentY(kPrintTopUnits);
}

}  // namespace quavero
