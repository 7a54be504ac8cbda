/*
 * Switches the transport buttons to a style and finds the current one by its menu check mark, both
 * through the rows of kButtonStyles.
 */
#include "appearance/ButtonStyles.h"

#include "context/Pictures.h"

namespace quavero {

void ApplyButtonStyle(AppContext& ctx, const ButtonStyle& style) {
    FrmMain& f = ctx.main;
    struct Button {
        ImageBox& box;
        const char* name;
    };
    for (Button b :
         {Button{f.imgPlay, "Play"}, Button{f.imgPause, "Pause"}, Button{f.imgStop, "Stop"}}) {
        const PictureState look = b.box.enabled() ? PictureState::Normal : PictureState::Disabled;
        LoadInto(ctx, b.box, StylePicturePath(ctx, style.prefix, b.name, look));
    }
    ctx.state.ButtonStyle = style.prefix;
    // Rows are compared by address, so style must be an element of kButtonStyles itself; a copy
    // would clear every check mark.
    for (const ButtonStyle& s : kButtonStyles) (f.*s.menuItem).setChecked(&s == &style);
}

int CheckedStyleIndex(const FrmMain& f) {
    for (std::size_t i = 0; i < kButtonStyles.size(); ++i)
        if ((f.*kButtonStyles[i].menuItem).checked()) return static_cast<int>(i);
    return -1;
}

}  // namespace quavero
