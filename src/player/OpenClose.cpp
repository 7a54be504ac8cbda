#include "player/OpenClose.h"

#include "core/AppError.h"
#include "core/PathName.h"
#include "core/TextFile.h"
#include "formats/OptionsFile.h"
#include "formats/TimeText.h"
#include "player/NextFiles.h"
#include "player/Transport.h"

#include <cerrno>

namespace quavero {

namespace {

void CloseLyricsViewer(AppContext& ctx) {
    if (ctx.links.CloseLyricsViewer) ctx.links.CloseLyricsViewer();
}

// Whether the options ask for lyrics on every open; no options file means ask.
bool AskForLyrics(AppContext& ctx) {
    const std::string options = ctx.dataFile(kOptionsFileName);
    if (!FileExists(options)) return true;
    return ReadIntegerItems(options, 2, &ctx.unread)[1] != 0;
}

}  // namespace

void ShowNoFileLabels(FrmMain& f) {
    f.lblOpenFile.setCaption("Currently Open File: None");
    f.lblDuration.setCaption("Duration:");
    f.lblCurrent.setCaption("Current Position:");
}

namespace {

// The open; with a given path, step 4 takes that path as the dialog's answer instead of
// showing the dialog, and every other step runs as for a file chosen in the dialog.
void Open(AppContext& ctx, const std::string* given) {
    FrmMain& f = ctx.main;
    CloseLyricsViewer(ctx);
    ctx.engine.stop();
    ctx.engine.setCurrentPosition(-1.0);

    ApplyNoFileLook(ctx);
    for (MenuItem* m : {&f.mnuPlayRepeat, &f.mnuFileLyrics, &f.mnuToolsComments, &f.mnuToolsArt,
                        &f.mnuFilePrint, &f.mnuFileClose})
        m->setEnabled(false);

    // The dialog waits modally; timers and engine events run meanwhile, so everything
    // below reads the window afresh.
    if (given) {
        f.OpenFromPlaylist = false;
        f.CommonDialog1.fileName = *given;
    } else if (!f.OpenFromPlaylist) {
        // Cancel abandons the open even when the dialog still holds a name, such as that of
        // an open that failed: only a choice opens a file.
        const bool chosen = ctx.dialogs.showOpen(f.CommonDialog1);
        if (!chosen || f.CommonDialog1.fileName.empty()) {
            ctx.engine.setFileName("");
            ShowNoFileLabels(f);
            ApplyNoFileLook(ctx);
            return;
        }
    }
    const std::string path = f.CommonDialog1.fileName;
    // An empty playlist line names no file; loading it would only unload the engine and
    // leave a playing look over silence.
    if (path.empty()) throw FileSystemError(ENOENT, path);
    // A playlist line may be any bytes; one that is no path the system takes is refused
    // before the window shows it or the engine is given it.
    CheckPathName(path);

    f.lblOpenFile.setCaption("Currently Open File: " + path);
    NameNextFiles(ctx, path);  // before the load: a short file may be read whole as it loads
    ctx.engine.setFileName(path);
    ctx.state.MediaFilePath = path;
    f.CommonDialog1.fileName.clear();

    f.DurationText = DurationText(ctx.engine.duration());
    f.lblDuration.setCaption("Duration: " + f.DurationText);
    f.mnuFileClose.setEnabled(true);
    f.mnuFilePrint.setEnabled(true);

    if (ctx.engine.autoStart()) {
        ApplyPlayingLook(ctx);
    } else if (f.OpenFromPlaylist) {
        ApplyPlayingLook(ctx);
        ctx.engine.play();
    } else {
        ApplyReadyLook(ctx);
    }

    if (!f.OpenFromPlaylist && ctx.state.AutoAddOnOpen == 1 && ctx.links.AddEntryIfAbsent)
        ctx.links.AddEntryIfAbsent(ctx.state.MediaFilePath);
    f.OpenFromPlaylist = false;

    f.mnuPlayRepeat.setEnabled(true);
    f.mnuToolsArt.setEnabled(true);
    f.mnuToolsComments.setEnabled(true);
    f.CommonDialog2.fileName.clear();

    if (!AskForLyrics(ctx) || !ctx.links.PromptForLyrics) {
        f.mnuFileLyrics.setEnabled(true);
        return;
    }
    ctx.links.PromptForLyrics();
}

}  // namespace

void OpenMediaFile(AppContext& ctx) { Open(ctx, nullptr); }

void OpenGivenMediaFile(AppContext& ctx, const std::string& path) { Open(ctx, &path); }

void CloseMediaFile(AppContext& ctx) {
    FrmMain& f = ctx.main;
    if (ctx.ask("Are You Sure?", "Close File") != MsgResult::Yes) return;
    ctx.engine.setFileName("");
    CloseLyricsViewer(ctx);
    f.CommonDialog1.fileName.clear();
    f.CommonDialog2.fileName.clear();
    ctx.state.LyricsFilePath.clear();
    ctx.state.MediaFilePath.clear();
    for (MenuItem* m : {&f.mnuPlayRepeat, &f.mnuFilePrint, &f.mnuToolsArt, &f.mnuFileLyrics,
                        &f.mnuToolsComments, &f.mnuFileClose})
        m->setEnabled(false);
    ShowNoFileLabels(f);
    StopTrack(ctx);
    ApplyNoFileLook(ctx);
}

}  // namespace quavero
