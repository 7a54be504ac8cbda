/*
 * Connects the lyrics windows to the rest of the program. The constructor hooks up the main
 * window's menu item and fills the links through which other commands reach this subsystem, and
 * wireViewer ties the viewer's menu items to their steps. Menu steps go through handler and so
 * through the error trap, while the links call the methods directly and let a failure reach the
 * calling command.
 */
#include "context/Subsystems.h"
#include "lyrics/Lyrics.h"

namespace quavero {

Lyrics::Lyrics(AppContext& ctx) : ctx_(ctx), viewer_(ctx), editor_(ctx) {
    ctx.main.mnuFileLyrics.onClick = handler(&Lyrics::PromptForLyrics);
    // Run by other commands, whose own trap reports a failure.
    ctx.links.PromptForLyrics = [this] {
        ErrorTrap::Busy busy(ctx_.trap);
        PromptForLyrics();
    };
    ctx.links.CloseLyricsViewer = [this] {
        ErrorTrap::Busy busy(ctx_.trap);
        CloseViewer();
    };
    ctx.links.LyricsViewerOpen = [this] { return viewerOpen(); };
}

Lyrics::~Lyrics() = default;

std::function<void()> Lyrics::handler(void (Lyrics::*step)()) {
    // The wrapped step captures this, so it must not be called after the Lyrics object is gone.
    return ctx_.trap.wrap([this, step] { (this->*step)(); });
}

FrmLyrics& Lyrics::viewer() {
    return viewer_.existingOrNew([this](FrmLyrics& v) { wireViewer(v); });
}

void Lyrics::wireViewer(FrmLyrics& v) {
    v.mnuFilePrint.onClick = handler(&Lyrics::printCommand);
    v.mnuFileClose.onClick = handler(&Lyrics::closeCommand);
    v.mnuLyricsEdit.onClick = handler(&Lyrics::openEditor);
    v.mnuLyricsExport.onClick = handler(&Lyrics::exportCommand);
    v.mnuLyricsImport.onClick = handler(&Lyrics::importCommand);
    v.mnuLyricsSearch.onClick = handler(&Lyrics::searchCommand);
    // Attached to the unload, not just the Close item, so the main window is restored however the
    // viewer is closed.
    v.onUnload = handler(&Lyrics::viewerCloseStep);
}

void Lyrics::CloseViewer() { viewer_.close(); }

std::unique_ptr<Subsystem> MakeLyrics(AppContext& ctx) { return std::make_unique<Lyrics>(ctx); }

}  // namespace quavero
