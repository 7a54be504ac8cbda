/*
 * Fills the colour scheme chooser and connects its events. Loading selects the scheme checked in
 * the main window's menu, the resulting click shows its preview picture, and the select button
 * recolours the main window and closes this one.
 */
#include "appearance/SchemeChooser.h"

#include "appearance/ColorSchemes.h"
#include "context/Pictures.h"

namespace quavero {

FrmSchemeChoose::FrmSchemeChoose(WindowHost* host) :
    Form("frmSchemeChoose", "Color Scheme Chooser", 471 * 15, 320 * 15, host) {
    minButton = false;
    showInTaskbar = false;
    escapeCloses = true;
    Label1.centred = true;
    Label1.fontSize = 18;
    // Row numbers double as indexes into kColorSchemes, so this order must not change: row 3 is
    // "Blue", previewed by schemeBlue.bmp.
    for (const ColorScheme& s : kColorSchemes) lstScheme.addItem(s.listEntry);
    lstScheme.accessibleName = "Color Schemes";
    lstScheme.rowsFitWidth = true;
    imgPreview.accessibleName = "Preview";
    controls = {&Label1, &lstScheme, &imgPreview, &cmdSelect};
}

void WireSchemeChooser(AppContext& ctx, FrmSchemeChoose& w) {
    const ErrorTrap& trap = ctx.trap;
    // Selecting from code raises the list's Click, so the preview follows.
    w.onLoad = trap.wrap([&ctx, &w] {
        const int current = CheckedSchemeIndex(ctx.main);
        if (current >= 0) w.lstScheme.setListIndex(current);
    });
    w.lstScheme.onClick = trap.wrap([&ctx, &w] {
        const int i = w.lstScheme.listIndex();
        // No row is selected, so the preview stays as it is.
        if (i < 0) return;
        const ColorScheme& scheme = kColorSchemes[static_cast<std::size_t>(i)];
        LoadInto(ctx, w.imgPreview, ctx.picture(scheme.previewFile));
    });
    w.cmdSelect.onClick = trap.wrap([&ctx, &w] {
        const int i = w.lstScheme.listIndex();
        // The colours change only here; browsing the list touches nothing but the preview.
        if (i >= 0) ApplyColorScheme(ctx.main, kColorSchemes[static_cast<std::size_t>(i)]);
        w.close();
    });
}

}  // namespace quavero
