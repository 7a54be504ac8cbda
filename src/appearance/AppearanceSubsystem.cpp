#include "app/Subsystems.h"
#include "appearance/ButtonStyleChooser.h"
#include "appearance/ButtonStyles.h"
#include "appearance/ColorSchemes.h"
#include "appearance/SchemeChooser.h"
#include "player/MessageCommands.h"

namespace quavero {

namespace {

void CentreOnScreen(const Screen& screen, Form& form) {
    form.move((screen.widthUnits() - form.width()) / 2,
              (screen.heightUnits() - form.height()) / 2);
}

// Shows a chooser modeless. An open one is only brought forward; a new one is built, runs
// its Load, and is dropped again when it closes.
template <class Window, class Wire>
void OpenChooser(AppContext& ctx, std::unique_ptr<Window>& slot, Wire wire) {
    if (slot) {
        slot->activate();
        return;
    }
    slot = std::make_unique<Window>(ctx.host);
    Window& w = *slot;
    wire(ctx, w);
    w.onClosed = [&slot] { slot.reset(); };
    w.attach();
    Fire(w.onLoad);
    CentreOnScreen(ctx.screen, w);
    w.show();
}

// Colour schemes and button styles of the main window, with their choosers.
class Appearance final : public Subsystem {
public:
    explicit Appearance(AppContext& ctx) {
        FrmMain& f = ctx.main;
        const ErrorTrap& trap = ctx.trap;
        for (const ColorScheme& scheme : kColorSchemes) {
            const ColorScheme* s = &scheme;
            (f.*s->menuItem).onClick = trap.wrap([&f, s] {
                if (!(f.*s->menuItem).checked()) ApplyColorScheme(f, *s);
            });
        }
        for (const ButtonStyle& style : kButtonStyles) {
            const ButtonStyle* s = &style;
            (f.*s->menuItem).onClick = trap.wrap([&ctx, s] {
                if (ctx.state.ButtonStyle == s->prefix) return;
                ApplyButtonStyle(ctx, *s);
                if (s->credit) ctx.tell(s->credit);
            });
        }
        f.mnuViewColorDBox.onClick = trap.wrap([this, &ctx] {
            OpenChooser(ctx, schemeChooser_, WireSchemeChooser);
        });
        f.mnuViewBtnDBox.onClick = trap.wrap([this, &ctx] {
            OpenChooser(ctx, styleChooser_, WireButtonStyleChooser);
        });
        f.mnuViewSkinsDBox.onClick = trap.wrap([&ctx] { ctx.tell(kNotAvailable); });
    }

private:
    std::unique_ptr<FrmSchemeChoose> schemeChooser_;
    std::unique_ptr<FrmBtnChoose> styleChooser_;
};

}  // namespace

std::unique_ptr<Subsystem> MakeAppearance(AppContext& ctx) {
    return std::make_unique<Appearance>(ctx);
}

}  // namespace quavero
