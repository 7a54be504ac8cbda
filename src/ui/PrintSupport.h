#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace quavero {

// One printed line of a job: its font size in points, its place in layout units (x -1
// continues where the previous line ended, y -1 goes on below it), and its text.
struct PrintedLine {
    double fontSize;
    int x;
    int y;
    QString text;
};

// Qt's print support (and through it CUPS), in the print module (quavero-print.so) that the
// program loads with its first print, or linked in.
struct PrintSupport {
    bool (*defaultPrinterInstalled)();
    // Lays the job out on the default printer's pages, or into a PDF file when pdfPath is not
    // empty, and sends it: lines longer than the page wrap, and pages break as they fill.
    // Throws AppError.
    void (*print)(const std::vector<PrintedLine>& job, const QString& pdfPath);
};

// The printer's failures are reported under this source and number.
inline constexpr const char* kPrinterSource = "Printer";
inline constexpr std::int32_t kPrinterErrorNumber = 482;

inline constexpr const char* kPrintModuleFileName = "quavero-print.so";
// The module's one export: the table of its functions.
inline constexpr const char* kPrintSupportSymbol = "quavero_print_support";
extern "C" {
using PrintSupportFunction = const PrintSupport* (*)();
}

// The table of the code linked in, for a program that links it (the tests).
const PrintSupport& LinkedPrintSupport();

// Where a printer's print support comes from, asked at its first print: the print module
// (ModulePrintSupport in QtPrinter.h) or the code linked in. Throws std::runtime_error when
// it cannot be loaded.
using PrintSupportSource = std::function<const PrintSupport*()>;
PrintSupportSource LinkedPrintSupportSource();

}  // namespace quavero
