#pragma once

#include "context/AppContext.h"

#include <array>
#include <string>

namespace quavero {

// One set of transport pictures: its chooser entry, menu item, file-name prefix (the value
// of ButtonStyle) and the credit shown after a switch from the menu (nullptr: none).
struct ButtonStyle {
    const char* listEntry;
    MenuItem FrmMain::*menuItem;
    const char* prefix;
    const char* credit;
};

inline constexpr const char* kBubblesCredit = "Bubbles buttons drawn by Ines Varga";
inline constexpr const char* kColourButtonsCredit = "Buttons drawn by Tomas Okafor";

// In the order of the chooser's list.
inline const std::array<ButtonStyle, 4> kButtonStyles{{
        {"Bubbles", &FrmMain::mnuViewBtnBubbles, "bubbles", kBubblesCredit},
        {"Red and Yellow", &FrmMain::mnuViewBtnRY, "ry", kColourButtonsCredit},
        {"Green", &FrmMain::mnuViewBtnGreen, "green", kColourButtonsCredit},
        {"Standard", &FrmMain::mnuViewBtnStandard, "standard", nullptr},
}};

// Reloads the three transport pictures from the style, each in its button's current
// enabled look, then makes the style current. A picture that fails to load stops the
// switch there: the earlier buttons already show the new style, the style stays the old.
void ApplyButtonStyle(AppContext& ctx, const ButtonStyle& style);

// The row of the first style item that carries the check mark, or -1.
int CheckedStyleIndex(const FrmMain& f);

}  // namespace quavero
