/*
 * Paints the main window in a scheme and finds the current scheme again from the menu check marks.
 */
#include "appearance/ColorSchemes.h"

namespace quavero {

void ApplyColorScheme(FrmMain& f, const ColorScheme& scheme) {
    f.setBackColor(scheme.back);
    Label* labels[] = {&f.lblCurrent, &f.lblDuration, &f.lblBalance, &f.lblOpenFile};
    for (Label* l : labels) l->setBackColor(scheme.back);
    for (Label* l : labels) l->setForeColor(scheme.fore);
    // The row is matched by address, so a copy of a scheme would clear all five marks.
    for (const ColorScheme& s : kColorSchemes) (f.*s.menuItem).setChecked(&s == &scheme);
}

int CheckedSchemeIndex(const FrmMain& f) {
    for (std::size_t i = 0; i < kColorSchemes.size(); ++i)
        if ((f.*kColorSchemes[i].menuItem).checked()) return static_cast<int>(i);
    return -1;
}

}  // namespace quavero
