// The print module's code: Qt's print support lays the job out and sends it.

#include "core/AppError.h"
#include "ui/PrintSupport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

#include <algorithm>

namespace quavero {

namespace {

bool DefaultPrinterInstalled() { return !QPrinterInfo::defaultPrinter().isNull(); }

// Lays out the job in one pass, carrying y from one entry to the next. An empty pdfPath selects
// the default printer; a job that cannot be begun or ended throws AppError.
void Print(const std::vector<PrintedLine>& job, const QString& pdfPath) {
    QPrinter printer(QPrinter::HighResolution);
    if (!pdfPath.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
    } else {
        printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    }
    printer.setDocName(QStringLiteral("Quavero"));
    // Declared after the printer so that it is destroyed first, also when an exception leaves the
    // function: a painter must not outlive its device.
    QPainter painter;
    if (!painter.begin(&printer))
        throw AppError(kPrinterSource, kPrinterErrorNumber,
                       "Printer error: the printer could not start the job");

    const double dpi = printer.resolution();
    const double pageWidth = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    const double pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    // There are 1440 units to the inch: at 1200 dpi, 720 units become 600 device pixels.
    auto toDevice = [dpi](int units) { return units * dpi / 1440.0; };
    double y = 0;
    for (const PrintedLine& out : job) {
        QFont font;
        font.setPointSizeF(out.fontSize);
        painter.setFont(font);
        const QFontMetricsF fm(font, &printer);
        // A negative y continues below the previous entry; zero or more moves to that height on
        // the current page, even upwards.
        if (out.y >= 0) y = toDevice(out.y);
        // Each line break of the text starts a line at the left edge; only the first line
        // starts at the current position.
        const QStringList lines = out.text.split(QChar('\n'));
        // Words wrap at the right edge; a word wider than the page breaks inside.
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        double x = toDevice(std::max(0, out.x));
        for (const QString& line : lines) {
            QTextLayout layout(line, font, &printer);
            layout.setTextOption(wrap);
            layout.beginLayout();
            std::vector<double> indents;
            // The width set on one line decides where the text of the next begins, so it must be
            // set before createLine is called again. An invalid line means the text is used up.
            for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
                // A start at or past the right edge would leave no width, so at least one pixel is
                // kept.
                tl.setLineWidth(std::max(1.0, pageWidth - x));
                tl.setPosition(QPointF(0, 0));
                // The start is remembered for the drawing loop below, because x is reset to 0 for
                // the lines that follow.
                indents.push_back(x);
                x = 0;
            }
            layout.endLayout();
            if (layout.lineCount() == 0) {
                y += fm.lineSpacing();  // an empty line still takes its place
                continue;
            }
            for (int i = 0; i < layout.lineCount(); ++i) {
                // A line that does not fit whole moves to a new page. The test for y > 0 keeps a
                // line taller than the page from leaving a blank page before it.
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

constexpr PrintSupport kQtPrintSupport{&DefaultPrinterInstalled, &Print};

}  // namespace

const PrintSupport& LinkedPrintSupport() { return kQtPrintSupport; }

PrintSupportSource LinkedPrintSupportSource() {
    // The pointer stays valid for the whole run, since it refers to a constant with static
    // storage.
    return []() -> const PrintSupport* { return &kQtPrintSupport; };
}

}  // namespace quavero
