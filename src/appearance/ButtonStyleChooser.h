#pragma once

#include "context/AppContext.h"

namespace quavero {

// The button style chooser: the styles in a list, previews of the three transport buttons
// that show their pressed look while held, and a button that applies the style.
class FrmBtnChoose : public Form {
public:
    explicit FrmBtnChoose(WindowHost* host);

    Label Label1{"Label1", {8 * 15, 8 * 15, 369 * 15, 33 * 15}, "Button Style Chooser"};
    ListBox lstScheme{"lstScheme", {8 * 15, 56 * 15, 145 * 15, 212 * 15}};
    ImageBox Image1{"Image1", {168 * 15, 112 * 15, 67 * 15, 58 * 15}, "chooserButton"};
    ImageBox Image2{"Image2", {248 * 15, 112 * 15, 67 * 15, 58 * 15}, "chooserButton"};
    ImageBox Image3{"Image3", {328 * 15, 112 * 15, 67 * 15, 58 * 15}, "chooserButton"};
    CommandButton cmdSelect{
            "cmdSelect", {120 * 15, 280 * 15, 153 * 15, 33 * 15}, "Select Button Style", true};
};

// Wires Load (select the current style), the previews with their pressed look and the
// Select button.
void WireButtonStyleChooser(AppContext& ctx, FrmBtnChoose& w);

}  // namespace quavero
