#pragma once

#include "context/FrmMain.h"

#include <array>

namespace quavero {

// One of the main window's colour schemes: its menu item, its entry in the chooser's list,
// its preview picture in AppFolder, and the colours of the window and its four labels.
struct ColorScheme {
    MenuItem FrmMain::*menuItem;
    const char* listEntry;
    const char* previewFile;
    Color back;
    Color fore;
};

inline constexpr Color kRed = 0x000000FF;
inline constexpr Color kYellow = 0x0000FFFF;
inline constexpr Color kBlue = 0x00FF0000;
inline constexpr Color kLightRed = 0x00C0C0FF;

// In the order of the chooser's list.
inline const std::array<ColorScheme, 5> kColorSchemes{{
        {&FrmMain::mnuViewColorRY, "Red and Yellow", "schemeRY.bmp", kRed, kYellow},
        {&FrmMain::mnuViewColorBW, "Black and White", "schemeBW.bmp", kSysButtonText,
         kSysHighlightText},
        {&FrmMain::mnuViewColorBWInvert, "Black and White (Inverted)", "schemeBWInvert.bmp",
         kSysHighlightText, kSysButtonText},
        {&FrmMain::mnuViewColorBlue, "Blue", "schemeBlue.bmp", kBlue, kLightRed},
        {&FrmMain::mnuViewColorPlain, "Plain", "schemePlain.bmp", kSysButtonFace, kSysButtonText},
}};

// Colours the window and its four scheme labels and moves the check mark to the scheme.
void ApplyColorScheme(FrmMain& f, const ColorScheme& scheme);

// The row of the first scheme item that carries the check mark, or -1.
int CheckedSchemeIndex(const FrmMain& f);

}  // namespace quavero
