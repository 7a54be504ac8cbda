/*
 * Sets up the options window's look and matches each explanatory label to its check box. The texts
 * are chosen from the boxes' state at the moment showDescriptions runs, so it must run again after
 * a box changes for them to stay true.
 */
#include "options/FrmOptions.h"

namespace quavero {

FrmOptions::FrmOptions(WindowHost* host) : Form("frmOptions", "Options", 4650, 3555, host) {
    minButton = false;
    showInTaskbar = false;
    lblOptions.centred = true;
    lblOptions.fontSize = 18;
    for (Label* l : {&lbl1Descrip, &lbl2Descrip, &lbl3Descrip}) l->wordWrap = true;
    controls = {&lblOptions,  &chkAuto,     &lbl1Descrip, &chkLyrics,
                &lbl2Descrip, &chkPlaylist, &lbl3Descrip, &cmdSave};
    // The description labels are declared with empty captions; this first call fills them.
    showDescriptions();
}

void FrmOptions::showDescriptions() {
    lbl1Descrip.setCaption(chkAuto.checked()
                                   ? "The music will start playing automatically when you open it."
                                   : "You must press Play to start the music playing.");
    lbl2Descrip.setCaption(
            chkLyrics.checked()
                    ? "Quavero will automatically ask you for lyrics when opening a file."
                    : "You must manually open lyrics from the menu.");
    lbl3Descrip.setCaption(
            chkPlaylist.checked()
                    ? "Tracks will automatically be added to the playlist upon opening."
                    : "You must manually add the track to the playlist.");
}

}  // namespace quavero
