/*
 * Collects printed lines in memory and, when the document ends, lays them out and sends them as
 * one job to the default printer or into a PDF file. The font size and position set beforehand are
 * recorded with the next printed line; after it the position is reset, while the font size stays.
 * The setters, the printing of a line and the end of the document first check that there is
 * somewhere to print, and throw AppError if not.
 */
#include "ui/QtPrinter.h"

#include "core/AppError.h"
#include "ui/ControlWidgets.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

namespace quavero {

namespace {

constexpr const char* kPrinterSource = "Printer";
constexpr std::int32_t kPrinterErrorNumber = 482;

}  // namespace

void QtPrinter::requirePrinter() const {
    if (!pdfPath_.empty()) return;
    // The default printer is looked up afresh on each call, so one removed halfway through a
    // document is noticed at the next call.
    if (QPrinterInfo::defaultPrinter().isNull())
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
    // The value -1 lets the next line follow below this one, unless setCurrentY is called first.
    y_ = -1;
}

void QtPrinter::endDoc() {
    requirePrinter();
    std::vector<Output> job;
    // The lines are taken out before the printer is opened, so a job that fails after this point
    // is not printed again by the next endDoc. If the check above throws, they are kept.
    job.swap(job_);
    QPrinter printer(QPrinter::HighResolution);
    if (!pdfPath_.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdfPath_));
    } else {
        printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    }
    printer.setDocName(QStringLiteral("Quavero"));
    // The painter must be destroyed before the printer it draws on, hence this order of
    // declaration.
    QPainter painter;
    if (!painter.begin(&printer))
        throw AppError(kPrinterSource, kPrinterErrorNumber,
                       "Printer error: the printer could not start the job");

    const double dpi = printer.resolution();
    const double pageWidth = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    const double pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    // At 600 dpi, 360 units, a quarter of an inch, become 150 device pixels.
    auto toDevice = [dpi](int units) { return units * dpi / 1440.0; };
    double y = 0;
    for (const Output& out : job) {
        QFont font;
        font.setPointSizeF(out.fontSize);
        painter.setFont(font);
        const QFontMetricsF fm(font, &printer);
        if (out.y >= 0) y = toDevice(out.y);
        // Each line break of the text starts a line at the left edge; only the first line
        // starts at the current position.
        const QStringList lines = ToWidgetText(out.text).split(QChar('\n'));
        // Words wrap at the right edge; a word wider than the page breaks inside.
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        double x = toDevice(std::max(0, out.x));
        for (const QString& line : lines) {
            QTextLayout layout(line, font, &printer);
            layout.setTextOption(wrap);
            layout.beginLayout();
            // Holds the left start of each wrapped line: the current position for the first one, 0
            // for the rest.
            std::vector<double> indents;
            for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
                tl.setLineWidth(std::max(1.0, pageWidth - x));
                tl.setPosition(QPointF(0, 0));
                indents.push_back(x);
                x = 0;
            }
            layout.endLayout();
            if (layout.lineCount() == 0) {
                y += fm.lineSpacing();  // an empty line still takes its place
                continue;
            }
            for (int i = 0; i < layout.lineCount(); ++i) {
                // With a page height of 1000, a line of height 50 at y 960 would end at 1010, so
                // it starts the next page at 0.
                if (y + fm.height() > pageHeight && y > 0) {
                    printer.newPage();
                    y = 0;
                }
                layout.lineAt(i).draw(&painter, QPointF(indents[static_cast<size_t>(i)], y));
                y += fm.lineSpacing();
            }
        }
    }
    if (!painter.end())
        throw AppError(kPrinterSource, kPrinterErrorNumber,
                       "Printer error: the job could not be sent to the printer");
}

}  // namespace quavero
