// Any options.dat through start-up and an open: the program reads it, never changes it, and
// reports a file it cannot read in the error report's words.

#include "fuzz/FuzzApp.h"

#include "core/TextFile.h"
#include "formats/OptionsFile.h"

using namespace quavero;

namespace {

// Starts the application on the input as its options file, opens a media file through the menu,
// and compares the error boxes of each step with what SplitLines, TextItem and IntegerItem make of
// the same bytes. Start-up needs one line and the open needs two, so a one-line file starts
// quietly and is reported at the open. Reports are matched by their beginning only.
bool IsReport(const std::string& box, int number, const char* words) {
    return box.rfind(ErrorReportText(kOwnSource, number, words), 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FuzzApp fx;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto lines = SplitLines(bytes);

    fx.start(kOptionsFileName, bytes);
    auto reports = fx.dialogs.errorReports();
    if (lines.empty()) {
        FUZZ_CHECK(reports.size() == 1);
        FUZZ_CHECK(IsReport(reports[0], runtime_error_number::kInputPastEndOfFile,
                            "Input past end of file"));
    } else {
        FUZZ_CHECK(reports.empty(), reports[0]);
        // Compared as text: a line holding 2 leaves auto start off, though as a lyrics flag it
        // would count as set.
        FUZZ_CHECK(fx.engine->autoStart() == (TextItem(lines[0]) == "1"));
    }

    // The open reads the lyrics flag from line two.
    fx.dialogs.boxes.clear();
    fx.dialogs.answers = {MsgResult::No};
    fx.dialogs.willChoose("/music/a.wav");
    FrmMain& f = fx.app->main();
    f.mnuFileOpen.click();
    reports = fx.dialogs.errorReports();
    bool overflow = false;
    std::int16_t ask = 0;
    if (lines.size() >= 2) {
        try {
            // The value is dropped; line one is converted because its overflow alone must fail the
            // open, as with 40000 above a valid line two.
            IntegerItem(lines[0]);
            ask = IntegerItem(lines[1]);
        } catch (const AppError&) {
            overflow = true;
        }
    }
    // Tested before overflow: a single line of 40000 must give the end-of-file report.
    if (lines.size() < 2) {
        FUZZ_CHECK(reports.size() == 1);
        FUZZ_CHECK(IsReport(reports[0], runtime_error_number::kInputPastEndOfFile,
                            "Input past end of file"),
                   reports[0]);
        FUZZ_CHECK(!f.mnuFileLyrics.enabled());
    } else if (overflow) {
        FUZZ_CHECK(reports.size() == 1);
        FUZZ_CHECK(IsReport(reports[0], runtime_error_number::kOverflow, "Overflow"), reports[0]);
        FUZZ_CHECK(!f.mnuFileLyrics.enabled());
    } else {
        FUZZ_CHECK(reports.empty(), reports[0]);
        const bool asked =
                !fx.dialogs.boxes.empty() && fx.dialogs.boxes[0].text == "Do you have lyrics?";
        FUZZ_CHECK(asked == (ask != 0));
        FUZZ_CHECK(f.mnuFileLyrics.enabled());  // at once, or after the answer No
    }
    // Holds in all three cases: a failed read of the options does not undo the open.
    FUZZ_CHECK(f.mnuFileClose.enabled());

    FUZZ_CHECK(fuzz::ReadRaw(fx.file(kOptionsFileName)) == bytes, "options.dat was changed");
    return 0;
}
