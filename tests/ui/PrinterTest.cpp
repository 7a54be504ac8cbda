/*
 * Prints lyrics to a PDF in a temporary directory and reads the result back with pdftotext, so
 * that font size, indent, wrapping and page breaks are checked on the finished page. PrintLyrics
 * drives the printer, Words turns the PDF into words with boxes and page numbers, and the fixture
 * supplies the printable area to compare them with, in points. The PDF is read only after endDoc
 * has returned. The last test uses a printer without a file and expects an exception instead.
 */
#include "support/Doubles.h"

#include "ui/QtPrinter.h"

#include <gtest/gtest.h>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>
#include <regex>
#include <set>

namespace quavero::test {
namespace {

// One word's box in points, with y growing downward from the top of the page, and its page number,
// counted from 1.
struct Word {
    double xMin, yMin, xMax, yMax;
    int page;
    std::string text;
};

// Returns what the command writes to its standard output; a command that can't be started gives an
// empty string, which then shows up as a wrong word count.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Every word of the PDF with its box in points, as pdftotext finds them.
std::vector<Word> Words(const std::string& pdf) {
    const std::string html = Output("pdftotext -bbox '" + pdf + "' -");
    std::vector<Word> words;
    int page = 0;
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" )re"
                          R"re(yMax="([\d.]+)">([^<]*)</word>)re");
    std::size_t pos = 0;
    for (;;) {
        // Whichever tag comes next in the text decides the step: a page tag raises the page
        // number, so the words after it belong to that page. When no page tag is left, pageAt is
        // npos, the largest value, and the word branch is taken.
        std::size_t pageAt = html.find("<page ", pos);
        std::size_t wordAt = html.find("<word ", pos);
        if (wordAt == std::string::npos) break;
        if (pageAt < wordAt) {
            ++page;
            pos = pageAt + 1;
            continue;
        }
        std::smatch m;
        const std::string line = html.substr(wordAt, html.find('\n', wordAt) - wordAt);
        if (std::regex_search(line, m, word))
            words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                             page, m[5]});
        // One character past the tag's start is enough to keep find from returning the same tag
        // again.
        pos = wordAt + 1;
    }
    return words;
}

// The viewer's print: 14 points, the first line 125 units (6.25 points) in and 100 units
// (5 points) down from the printable area's corner, every further line at its left edge.
void PrintLyrics(QtPrinter& printer, const std::string& text) {
    printer.setFontSize(14);
    printer.setCurrentX(125);
    printer.setCurrentY(100);
    printer.printLine(text);
    printer.endDoc();
}

class PrinterTest : public ::testing::Test {
protected:
    // A fresh PDF printer has the default page layout, and its paint rectangle serves as the
    // expected margins.
    QRectF printable() {
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        return p.pageLayout().paintRect(QPageLayout::Point);
    }
    TempDir dir;
    std::string pdf = dir.file("lyrics.pdf");
};

TEST_F(PrinterTest, FontSizeAndOnlyTheFirstLineIndented) {
    QtPrinter printer(pdf);
    PrintLyrics(printer, "Morning rain\r\non windows\r\nsinging softly now\r\n");
    const auto words = Words(pdf);
    ASSERT_EQ(words.size(), 7u) << Output("pdftotext -bbox " + pdf + " -");
    const QRectF area = printable();
    EXPECT_EQ(words[0].text, "Morning");
    EXPECT_EQ(words[2].text, "on");
    EXPECT_EQ(words[4].text, "singing");
    EXPECT_NEAR(words[0].xMin, area.left() + 6.25, 1.0);
    EXPECT_NEAR(words[2].xMin, area.left(), 1.0);
    EXPECT_NEAR(words[4].xMin, area.left(), 1.0);
    // A 14-point face: its box is the font's ascent plus descent, a little over 14 points.
    for (const Word& w : words) {
        EXPECT_GT(w.yMax - w.yMin, 13.5) << w.text;
        EXPECT_LT(w.yMax - w.yMin, 19.0) << w.text;
    }
    EXPECT_NEAR(words[0].yMin, area.top() + 5, 2.0);
    EXPECT_GT(words[2].yMin, words[0].yMax - 1);
    EXPECT_GT(words[4].yMin, words[2].yMax - 1);
}

TEST_F(PrinterTest, LongLinesWrapAndLongTextsGoOnToFurtherPages) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "wrapword" + std::to_string(i) + " ";
    text += "\r\n";
    const std::string longWord(150, 'w');  // wider than the page: it breaks inside
    text += longWord + "\r\n";
    for (int i = 0; i < 120; ++i) text += "line" + std::to_string(i) + "\r\n";
    QtPrinter printer(pdf);
    PrintLyrics(printer, text);

    auto words = Words(pdf);
    const QRectF area = printable();
    // 60 wrapped words, at least 2 pieces of the long word and 120 lines make 182.
    ASSERT_GE(words.size(), 182u);
    std::string broken;
    // The pieces of the long word follow the 60 wrapped words. Each is erased once joined, so the
    // next moves to index 60, and the loop ends at line0, which has other letters.
    while (words[60].text.find_first_not_of('w') == std::string::npos) {
        EXPECT_LE(words[60].xMax, area.right() + 1);
        broken += words[60].text;
        words.erase(words.begin() + 60);
    }
    EXPECT_EQ(broken, longWord);
    ASSERT_EQ(words.size(), 180u);
    std::set<double> wrapRows;
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(words[i].text, "wrapword" + std::to_string(i));
        EXPECT_LE(words[i].xMax, area.right() + 1) << words[i].text;
        // Words on one row share a top edge, so the set's size counts the rows.
        wrapRows.insert(words[i].yMin);
    }
    EXPECT_GE(wrapRows.size(), 3u);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(words[60 + i].text, "line" + std::to_string(i));
    EXPECT_GE(words.back().page, 2);
    // Each page's lines stay inside its printable area, and a new page starts at its top.
    for (const Word& w : words) EXPECT_LE(w.yMax, area.bottom() + 1) << w.text;
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i].page != words[i - 1].page) {
            EXPECT_NEAR(words[i].yMin, area.top(), 3.0);
        }
}

// No printer installed: a failure the error trap reports, and nothing printed.
TEST_F(PrinterTest, NoPrinterIsAFailure) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed";
    QtPrinter printer;
    EXPECT_THROW(PrintLyrics(printer, "words\r\n"), AppError);
}

}  // namespace
}  // namespace quavero::test
