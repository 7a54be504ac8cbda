#include "ui/QtPrinter.h"

#include "core/AppError.h"
#include "core/Modules.h"
#include "ui/ControlWidgets.h"

#include <stdexcept>

namespace quavero {

void QtPrinter::requirePrinter() const {
    if (!pdfPath_.empty()) return;
    if (!support().defaultPrinterInstalled())
        throw AppError(kPrinterSource, kPrinterErrorNumber,
                       "Printer error: no printer is installed");
}

void QtPrinter::setFontSize(double points) {
    requirePrinter();
    fontSize_ = points;
}

void QtPrinter::setCurrentX(int units) {
    requirePrinter();
    x_ = units;
}

void QtPrinter::setCurrentY(int units) {
    requirePrinter();
    y_ = units;
}

void QtPrinter::printLine(const std::string& text) {
    requirePrinter();
    job_.push_back({fontSize_, x_, y_, text});
    x_ = 0;
    y_ = -1;
}

void QtPrinter::endDoc() {
    requirePrinter();
    std::vector<PrintedLine> job;
    job.reserve(job_.size());
    for (const Output& out : job_)
        job.push_back({out.fontSize, out.x, out.y, ToWidgetText(out.text)});
    job_.clear();
    support().print(job, QString::fromStdString(pdfPath_));
}

const PrintSupport& QtPrinter::support() const {
    if (!support_) {
        try {
            support_ = source_();
        } catch (const std::runtime_error& e) {
            throw AppError(
                    kPrinterSource, kPrinterErrorNumber,
                    std::string("Printer error: print support could not be loaded: ") + e.what());
        }
    }
    return *support_;
}

PrintSupportSource ModulePrintSupport(std::string modulePath) {
    return [path = std::move(modulePath)]() -> const PrintSupport* {
        return reinterpret_cast<PrintSupportFunction>(ModuleFunction(path, kPrintSupportSymbol))();
    };
}

}  // namespace quavero
