#include "context/Pictures.h"
#include "formats/LyricsFile.h"
#include "lyrics/Lyrics.h"

namespace quavero {

namespace {

// The change count only tells "just filled or saved" (1) from "edited" (2 and more), so
// it stops at 2 and can never overflow however long the user types.
constexpr std::int16_t kEdited = 2;

}  // namespace

void Lyrics::openEditor() {
    FrmLyrics* v = viewer_.form();
    if (!v && !editor_.form()) return;
    const bool opened = editor_.open([this](FrmLyricsEdit& e) { wireEditor(e); },
                                     [this, v](FrmLyricsEdit& e) {
                                         e.move(ctx_.main.left() + ctx_.main.width(), v->top());
                                         // The first change: nothing edited yet.
                                         e.txtLyrics.setText(v->txtLyrics.text());
                                     });
    if (opened) v->hide();
}

void Lyrics::wireEditor(FrmLyricsEdit& e) {
    e.txtLyrics.onChange = handler(&Lyrics::editorChange);
    e.imgSave.onMouseDown = handler(&Lyrics::saveMouseDown);
    e.imgSave.onMouseUp = handler(&Lyrics::saveMouseUp);
    e.imgSave.onClick = handler(&Lyrics::saveCommand);
    e.onQueryUnload = [this] {
        bool refuse = false;
        ctx_.trap.run([this, &refuse] { refuse = editorQueryUnload(); });
        return refuse;
    };
    e.onUnload = handler(&Lyrics::editorUnload);
    // The editor's Load reports its own failure; the opening goes on.
    e.onLoad = [this] {
        editsDropped_ = false;
        ctx_.trap.run([this] { editorLoad(); });
    };
}

void Lyrics::editorLoad() {
    ctx_.state.LyricsChangeCount = 0;
    showSave(false);
}

void Lyrics::showSave(bool enabled) {
    ImageBox& box = editor_.form()->imgSave;
    box.setEnabled(enabled);
    LoadInto(ctx_, box,
             ButtonPicturePath(ctx_, "Savelyrics",
                               enabled ? PictureState::Normal : PictureState::Disabled));
}

void Lyrics::editorChange() {
    std::int16_t& count = ctx_.state.LyricsChangeCount;
    if (count < kEdited) ++count;
    showSave(count != 1);
}

void Lyrics::saveMouseDown() {
    ImageBox& box = editor_.form()->imgSave;
    if (box.enabled())
        LoadInto(ctx_, box, ButtonPicturePath(ctx_, "Savelyrics", PictureState::Down));
}

void Lyrics::saveMouseUp() {
    ImageBox& box = editor_.form()->imgSave;
    if (box.enabled())
        LoadInto(ctx_, box, ButtonPicturePath(ctx_, "Savelyrics", PictureState::Normal));
}

void Lyrics::saveCommand() {
    FrmLyricsEdit* e = editor_.form();
    if (!e || ctx_.dialogs.messageBox("Are you sure?", "Saving", MsgButtons::YesNo,
                                      MsgIcon::Information) != MsgResult::Yes)
        return;
    ctx_.state.LyricsFileEncoding = WriteLyricsFile(ctx_.state.LyricsFilePath, e->txtLyrics.text(),
                                                    ctx_.state.LyricsFileEncoding);
    ctx_.tell("Lyrics Saved");
    showSave(false);
    ctx_.state.LyricsChangeCount = 1;
}

bool Lyrics::editorQueryUnload() {
    if (ctx_.state.LyricsChangeCount <= 1) return false;
    if (ctx_.ask("You have not saved the lyrics you changed.  Do you wish to quit?", "Quit") !=
        MsgResult::Yes)
        return true;
    editsDropped_ = true;
    return false;
}

void Lyrics::editorUnload() {
    FrmLyricsEdit* e = editor_.form();
    if (!e) return;
    if (!editsDropped_) {
        // Into whatever viewer there is now; a new one if the old one has been closed.
        viewer().txtLyrics.setText(e->txtLyrics.text());
    } else if (!viewer_.form()) {
        return;  // the viewer it came from is gone; nothing to show again
    }
    // Dropped edits leave the viewer's earlier text, and the viewer comes back either way,
    // so "Open Lyrics" never stays disabled behind a hidden viewer.
    ctx_.main.activate();
    viewer_.form()->show();
    ctx_.main.mnuFileLyrics.setEnabled(false);
}

}  // namespace quavero
