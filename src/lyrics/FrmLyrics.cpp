/*
 * Sets up the fixed parts of the lyrics viewer and editor windows: size, menus and controls. The
 * menus and control lists point at the form's own members; behaviour is attached later by Lyrics.
 */
#include "lyrics/FrmLyrics.h"

namespace quavero {

FrmLyrics::FrmLyrics(WindowHost* host) :
    Form("frmLyrics", "Lyrics Viewer", 282 * kUnitsPerPixel, 207 * kUnitsPerPixel, host) {
    minButton = false;
    mnuFile.add(mnuFilePrint).add(mnuFileOne).add(mnuFileClose);
    mnuLyrics.add(mnuLyricsEdit).add(mnuLyricsExport).add(mnuLyricsImport).add(mnuLyricsSearch);
    menuBar = {&mnuFile, &mnuLyrics};
    txtLyrics.accessibleName = "Lyrics";
    controls = {&txtLyrics};
}

FrmLyricsEdit::FrmLyricsEdit(WindowHost* host) :
    Form("frmLyricsEdit", "Lyrics Editor", 288 * kUnitsPerPixel, 219 * kUnitsPerPixel, host) {
    minButton = false;
    // Filling the text box counts as the first change; Lyrics::editorChange enables saving from
    // the second on.
    imgSave.setEnabled(false);
    imgSave.actsAsButton = true;
    imgSave.accessibleName = "Save Lyrics";
    txtLyrics.accessibleName = "Lyrics";
    controls = {&txtLyrics, &imgSave};
}

}  // namespace quavero
