#pragma once

#include "core/Services.h"

#include <string>
#include <vector>

namespace quavero {

// The default printer through Qt's print support (CUPS). The job is kept until endDoc()
// and then laid out: lines longer than the page wrap, and pages break as they fill.
// Given a PDF path, it prints into that file instead (used by tests).
class QtPrinter final : public Printer {
public:
    explicit QtPrinter(std::string pdfPath = {}) : pdfPath_(std::move(pdfPath)) {}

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

    std::string pdfPath_;
    double fontSize_ = 12;
    int x_ = 0;
    int y_ = -1;
    std::vector<Output> job_;
};

}  // namespace quavero
