#pragma once

#include "core/Services.h"
#include "ui/PrintSupport.h"

#include <string>
#include <vector>

namespace quavero {

// The print support of the print module at modulePath, loaded at the first print.
PrintSupportSource ModulePrintSupport(std::string modulePath);

// The default printer through Qt's print support (CUPS). The job is kept until endDoc()
// and then laid out: lines longer than the page wrap, and pages break as they fill.
// Given a PDF path, it prints into that file instead (used by tests).
class QtPrinter final : public Printer {
public:
    explicit QtPrinter(PrintSupportSource source, std::string pdfPath = {}) :
        source_(std::move(source)), pdfPath_(std::move(pdfPath)) {}

    void setFontSize(double points) override;
    void setCurrentX(int units) override;
    void setCurrentY(int units) override;
    void printLine(const std::string& text) override;
    void endDoc() override;

private:
    struct Output {
        double fontSize;
        int x;  // layout units; -1 continues where the previous line ended
        int y;
        std::string text;
    };
    void requirePrinter() const;
    const PrintSupport& support() const;

    PrintSupportSource source_;
    mutable const PrintSupport* support_ = nullptr;
    std::string pdfPath_;
    double fontSize_ = 12;
    int x_ = 0;
    int y_ = -1;
    std::vector<Output> job_;
};

}  // namespace quavero
