/*
 * Answers menu clicks with a message box or a printed page: the subsystem's constructor binds menu
 * items to the free functions above it. The handlers run through the error trap, so an exception
 * thrown while printing ends that command there. The texts are built apart from the functions that
 * show them. Nothing is stored between clicks; the handlers capture the context by reference, so
 * it must outlive them.
 */
#include "player/MessageCommands.h"

#include "context/NotAvailable.h"
#include "context/Subsystems.h"
#include "core/AppError.h"
#include "core/Printout.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace quavero {

namespace {

// The error_code overload lets a failed lookup, such as a missing file, surface as the program's
// own FileSystemError with the system's code and the path, instead of the library's exception.
std::uintmax_t FileLength(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) throw FileSystemError(ec.value(), path);
    return length;
}

}  // namespace

std::string AboutText() {
    return "About Quavero v4\r\n"
           "Written by the Quavero developers\r\n"
           "Playback by GStreamer, windows by Qt";
}

std::string BugReportText(const std::string& address) {
    return "To submit a bug report, please email me @\r\n" + address +
           ".\r\nPlease make the subject line: Quavero Bug Report\r\n"
           "Otherwise it will probably get filtered as junk mail";
}

void PrintFileInfo(AppContext& ctx) {
    // An answer other than Yes leaves before the printer is touched.
    if (ctx.ask("Are You Sure?", "Printing") != MsgResult::Yes) return;
    Printer& printer = ctx.printer;
    StartPrintout(printer);
    // Read while the command runs: the file may have changed since it was opened.
    const std::string& path = ctx.state.MediaFilePath;
    const std::uintmax_t length = FileLength(path);
    printer.printLine("File Name: " + path);
    printer.printLine("Duration: " + ctx.main.DurationText);
    printer.printLine("File Length: " + std::to_string(length) + " Bytes");
    printer.endDoc();
}

void ShowAbout(AppContext& ctx) {
    ctx.dialogs.messageBox(AboutText(), kAppTitle, MsgButtons::Ok, MsgIcon::Information);
}

void ShowBugReportInfo(AppContext& ctx) {
    ctx.dialogs.messageBox(BugReportText(QUAVERO_BUG_REPORT_ADDRESS), "Submit a Bug Report",
                           MsgButtons::Ok, MsgIcon::Information);
}

namespace {

// Print File Info and the Help and Tools commands that only answer with a message.
class MessageCommands final : public Subsystem {
public:
    explicit MessageCommands(AppContext& ctx) {
        FrmMain& f = ctx.main;
        const ErrorTrap& trap = ctx.trap;
        f.mnuFilePrint.onClick = trap.wrap([&ctx] { PrintFileInfo(ctx); });
        f.mnuHelpAbout.onClick = trap.wrap([&ctx] { ShowAbout(ctx); });
        f.mnuHelpSubmitBug.onClick = trap.wrap([&ctx] { ShowBugReportInfo(ctx); });
        // These items share one answer; the loop goes over pointers so that onClick is set on the
        // form's own items.
        for (MenuItem* m :
             {&f.mnuHelpContents, &f.mnuHelpUpdate, &f.mnuToolsComments, &f.mnuToolsArt})
            m->onClick = trap.wrap([&ctx] { ctx.tell(kNotAvailable); });
    }
};

}  // namespace

std::unique_ptr<Subsystem> MakeMessageCommands(AppContext& ctx) {
    return std::make_unique<MessageCommands>(ctx);
}

}  // namespace quavero
