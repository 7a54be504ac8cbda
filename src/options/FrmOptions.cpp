/*
 * Sets up the Options window and keeps the text that explains each box in step with its tick. The
 * constructor sets the form's flags, lists its controls and fills the descriptions, which start
 * empty; OptionsWindow calls showDescriptions again after loading the saved values and on each
 * click.
 */
#include "options/FrmOptions.h"

namespace quavero {

FrmOptions::FrmOptions(WindowHost* host) : Form("frmOptions", "Options", 4650, 3555, host) {
    minButton = false;
    showInTaskbar = false;
    escapeCloses = true;
    lblOptions.centred = true;
    lblOptions.fontSize = 18;
    for (Label* l : {&lbl1Descrip, &lbl2Descrip, &lbl3Descrip}) l->wordWrap = true;
    // The list points at this object's own members, so it is valid just as long as the form
    // itself.
    controls = {&lblOptions,  &chkAuto,     &lbl1Descrip, &chkLyrics,
                &lbl2Descrip, &chkPlaylist, &lbl3Descrip, &cmdSave};
    showDescriptions();
}

namespace {

// The label shows the text of its box's state, and a screen reader reads it with the box.
void Describe(CheckBox& box, Label& label, const char* ticked, const char* cleared) {
    const char* text = box.checked() ? ticked : cleared;
    label.setCaption(text);
    box.setAccessibleDescription(text);
}

}  // namespace

void FrmOptions::showDescriptions() {
    Describe(chkAuto, lbl1Descrip, "The music will start playing automatically when you open it.",
             "You must press Play to start the music playing.");
    Describe(chkLyrics, lbl2Descrip,
             "Quavero will automatically ask you for lyrics when opening a file.",
             "You must manually open lyrics from the menu.");
    Describe(chkPlaylist, lbl3Descrip,
             "Tracks will automatically be added to the playlist upon opening.",
             "You must manually add the track to the playlist.");
}

}  // namespace quavero
