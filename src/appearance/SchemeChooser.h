#pragma once

#include "context/AppContext.h"

namespace quavero {

// The colour scheme chooser: the schemes in a list, a preview of the selected one, and a
// button that applies it.
class FrmSchemeChoose : public Form {
public:
    explicit FrmSchemeChoose(WindowHost* host);

    Label Label1{"Label1", {8 * 15, 8 * 15, 449 * 15, 33 * 15}, "Color Scheme Chooser"};
    ListBox lstScheme{"lstScheme", {8 * 15, 56 * 15, 145 * 15, 212 * 15}};
    ImageBox imgPreview{"imgPreview", {160 * 15, 56 * 15, 305 * 15, 207 * 15}, "chooserPreview"};
    CommandButton cmdSelect{
            "cmdSelect", {152 * 15, 280 * 15, 153 * 15, 33 * 15}, "Select Color Scheme", true};
};

// Wires Load (select the current scheme), the list's preview and the Select button.
void WireSchemeChooser(AppContext& ctx, FrmSchemeChoose& w);

}  // namespace quavero
