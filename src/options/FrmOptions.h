#pragma once

#include "core/Controls.h"
#include "core/Form.h"

namespace quavero {

// The Options window: three option boxes, the texts that explain them, and Save and Close.
class FrmOptions : public Form {
public:
    explicit FrmOptions(WindowHost* host);

    Label lblOptions{"lblOptions", {120, 120, 4455, 495}, "Options"};
    CheckBox chkAuto{"chkAuto", {120, 840, 2175, 255}, "Auto-Play on Open"};
    Label lbl1Descrip{"lbl1Descrip", {240, 1200, 2055, 615}, ""};
    CheckBox chkLyrics{"chkLyrics", {2400, 840, 2175, 375}, "Automatically Ask for Lyrics"};
    Label lbl2Descrip{"lbl2Descrip", {2520, 1320, 2055, 615}, ""};
    CheckBox chkPlaylist{"chkPlaylist", {120, 1920, 2175, 255}, "Auto-Add on Open"};
    Label lbl3Descrip{"lbl3Descrip", {240, 2280, 2055, 615}, ""};
    CommandButton cmdSave{"cmdSave", {1080, 3120, 2295, 375}, "Save and Close"};

    // Each description label shows the text that matches its box, which is also the box's
    // accessible description.
    void showDescriptions();
};

}  // namespace quavero
