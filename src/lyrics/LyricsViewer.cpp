#include "context/NotAvailable.h"
#include "context/ShellLauncher.h"
#include "formats/LyricsFile.h"
#include "lyrics/Lyrics.h"
#include "lyrics/LyricsSearch.h"

#include "core/AppError.h"
#include "core/Printout.h"

#include <cerrno>
#include <cmath>

namespace quavero {

namespace {

// Half of one length minus a part of another, in single precision as the window places
// its main window at start-up.
int Half(int length, float minus) {
    return static_cast<int>(std::lround(static_cast<float>(length) / 2.0f - minus));
}

// The viewer lays a line out whole: a line of megabytes would hold the window for seconds,
// so such a file is refused with a report. Lyrics lines are a few dozen characters.
constexpr std::size_t kLongestLine = 65536;

void RequireShowableLines(const std::string& text, const std::string& path) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        if (end - start > kLongestLine)
            throw AppError(kOwnSource, EFBIG,
                           "Line too long to show (more than " + std::to_string(kLongestLine) +
                                   " characters): " + path);
}

}  // namespace

// One question at a time. While the question or the chooser waits, the end of a track may
// open the next one (engine events run inside the wait); that open asks nothing, and the
// answer, when it comes, is for the track open then. An open that failed meanwhile leaves no
// track to answer for.
void Lyrics::PromptForLyrics() {
    if (asking_) return;
    asking_ = true;
    struct Asked {
        bool& flag;
        ~Asked() { flag = false; }
    } asked{asking_};

    FrmMain& m = ctx_.main;
    m.CommonDialog2.fileName.clear();
    const MsgResult answer = ctx_.ask("Do you have lyrics?", "Lyrics");
    auto noLyrics = [this, &m] {
        FrmLyrics& v = viewer();
        v.txtLyrics.setText("");
        v.close();
        m.mnuFileLyrics.setEnabled(true);
    };
    // Close File is enabled exactly while a file is open; without a second open it is.
    auto trackOpen = [&m] { return m.mnuFileClose.enabled(); };
    viewer();
    if (!trackOpen()) return dropAnswer();
    if (answer != MsgResult::Yes) return noLyrics();

    const bool chosen = ctx_.dialogs.showOpen(m.CommonDialog2);
    const std::string path = m.CommonDialog2.fileName;
    if (!trackOpen()) return dropAnswer();
    if (!chosen || path.empty()) return noLyrics();

    // Read first, so a file that cannot be read changes nothing.
    TextEncoding encoding = TextEncoding::Utf8;
    std::string text = ReadLyricsFile(path, &encoding);
    RequireShowableLines(text, path);
    // The wait in the dialog may have closed the viewer; this is the one in use now.
    FrmLyrics& v = viewer();
    v.txtLyrics.setText(std::move(text));
    ctx_.state.LyricsFilePath = path;
    ctx_.state.LyricsFileEncoding = encoding;
    m.CommonDialog2.fileName.clear();
    placeWindows(v);
    v.show();
    m.mnuFileLyrics.setEnabled(false);
}

// As No, except that Open Lyrics stays disabled: no file is open.
void Lyrics::dropAnswer() {
    FrmLyrics& v = viewer();
    v.txtLyrics.setText("");
    v.close();
    ctx_.main.mnuFileLyrics.setEnabled(false);
    ctx_.main.CommonDialog2.fileName.clear();
}

void Lyrics::placeWindows(FrmLyrics& v) {
    FrmMain& m = ctx_.main;
    // The main window's bottom on the screen's centre line, the viewer hanging below it
    // where a horizontally centred main window would start.
    m.setTop(Half(ctx_.screen.heightUnits(), static_cast<float>(m.height())));
    v.move(Half(ctx_.screen.widthUnits(), static_cast<float>(m.width()) / 2.0f),
           m.top() + m.height());
}

void Lyrics::centreMainHorizontally() {
    FrmMain& m = ctx_.main;
    m.setLeft(Half(ctx_.screen.widthUnits(), static_cast<float>(m.width()) / 2.0f));
}

void Lyrics::viewerCloseStep() {
    centreMainHorizontally();
    ctx_.main.mnuFileLyrics.setEnabled(true);
}

void Lyrics::closeCommand() {
    centreMainHorizontally();
    ctx_.main.mnuFileLyrics.setEnabled(true);
    CloseViewer();
}

void Lyrics::printCommand() {
    FrmLyrics* v = viewer_.form();
    if (!v || ctx_.ask("Are You Sure?", "Printing") != MsgResult::Yes) return;
    Printer& p = ctx_.printer;
    StartPrintout(p);
    p.printLine(v->txtLyrics.text());
    p.endDoc();
}

void Lyrics::exportCommand() {
    // Closed windows stay in memory while a handler runs, so v outlives the dialog's wait.
    FrmLyrics* v = viewer_.form();
    if (!v) return;
    v->CommonDialog1.fileName.clear();
    const bool chosen = ctx_.dialogs.showSave(v->CommonDialog1);
    const std::string path = v->CommonDialog1.fileName;
    if (!chosen || path.empty()) return;
    WriteLyricsFile(path, v->txtLyrics.text(), ctx_.state.LyricsFileEncoding);
    ctx_.tell("Lyrics Exported Successfully");
}

void Lyrics::importCommand() { ctx_.tell(kNotAvailableYet); }

void Lyrics::searchCommand() {
    if (ctx_.dialogs.messageBox(
                "You need an Internet connection to search for Lyrics\r\nDo you wish to procede?",
                "Lyrics Search", MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    const std::string song =
            ctx_.dialogs.inputBox("Please enter the name of the song", "Lyrics Search", "");
    if (song.empty()) return;
    const std::int32_t code = ShellOpen(ctx_.shell, ctx_.trap,
                                        LyricsSearchAddress(QUAVERO_LYRICS_SEARCH_ENDPOINT, song));
    if (code > 32) return;
    ctx_.tell(ShellErrorMessage(code));
}

}  // namespace quavero
