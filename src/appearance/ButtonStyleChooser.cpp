/*
 * Fills the button style chooser and connects its events. Loading the window selects the style
 * checked in the main window's menu, and that selection raises the list's click, which draws the
 * three previews. Pressing a preview swaps in its pressed picture until release, and the select
 * button applies the chosen style and closes the window. The handlers keep references to the
 * context and the window, so both must outlive them.
 */
#include "appearance/ButtonStyleChooser.h"

#include "appearance/ButtonStyles.h"
#include "context/Pictures.h"

namespace quavero {

FrmBtnChoose::FrmBtnChoose(WindowHost* host) :
    Form("frmBtnChoose", "Button Style Chooser", 400 * 15, 320 * 15, host) {
    minButton = false;
    showInTaskbar = false;
    escapeCloses = true;
    Label1.centred = true;
    Label1.fontSize = 18;
    // Rows are added in array order, so a row number is also an index into kButtonStyles: row 2 is
    // "Green". Selected() relies on this.
    for (const ButtonStyle& s : kButtonStyles) lstScheme.addItem(s.listEntry);
    lstScheme.accessibleName = "Button Styles";
    lstScheme.rowsFitWidth = true;
    Image1.accessibleName = "Play Preview";
    Image2.accessibleName = "Pause Preview";
    Image3.accessibleName = "Stop Preview";
    controls = {&Label1, &lstScheme, &Image1, &Image2, &Image3, &cmdSelect};
}

namespace {

const ButtonStyle* Selected(const FrmBtnChoose& w) {
    const int i = w.lstScheme.listIndex();
    // A list with no selection reports a negative row, which must not reach the array index.
    return i < 0 ? nullptr : &kButtonStyles[static_cast<std::size_t>(i)];
}

}  // namespace

void WireButtonStyleChooser(AppContext& ctx, FrmBtnChoose& w) {
    const ErrorTrap& trap = ctx.trap;
    // Selecting from code raises the list's Click, so the previews follow.
    w.onLoad = trap.wrap([&ctx, &w] {
        const int current = CheckedStyleIndex(ctx.main);
        // With no style checked, the index is -1 and the list is left without a selection from
        // here.
        if (current >= 0) w.lstScheme.setListIndex(current);
    });

    struct Preview {
        ImageBox& box;
        const char* button;
    };
    const Preview previews[] = {{w.Image1, "Play"}, {w.Image2, "Pause"}, {w.Image3, "Stop"}};
    // The previews always show the enabled look, whatever the main window's buttons show.
    w.lstScheme.onClick = trap.wrap([&ctx, &w] {
        const ButtonStyle* style = Selected(w);
        if (!style) return;
        const PictureState normal = PictureState::Normal;
        LoadInto(ctx, w.Image1, StylePicturePath(ctx, style->prefix, "Play", normal));
        LoadInto(ctx, w.Image2, StylePicturePath(ctx, style->prefix, "Pause", normal));
        LoadInto(ctx, w.Image3, StylePicturePath(ctx, style->prefix, "Stop", normal));
    });
    for (const Preview& p : previews) {
        // The handlers outlive the local previews array, so they copy the address of the box,
        // which belongs to the window, and the button's name.
        ImageBox* box = &p.box;
        const std::string button = p.button;
        auto show = [&ctx, &w, box, button](PictureState state) {
            if (const ButtonStyle* style = Selected(w))
                LoadInto(ctx, *box, StylePicturePath(ctx, style->prefix, button, state));
        };
        box->onMouseDown = trap.wrap([show] { show(PictureState::Down); });
        box->onMouseUp = trap.wrap([show] { show(PictureState::Normal); });
    }

    w.cmdSelect.onClick = trap.wrap([&ctx, &w] {
        // With nothing selected, the window just closes. An exception while applying goes to the
        // trap and skips the close, leaving the window open.
        if (const ButtonStyle* style = Selected(w)) ApplyButtonStyle(ctx, *style);
        w.close();
    });
}

}  // namespace quavero
