/*
 * Attaches the main window's colour scheme and button style menu items to their handlers and owns
 * the two chooser windows. Items are reached through the member pointers in kColorSchemes and
 * kButtonStyles, so a row added to either table is wired by the same loops. The chooser handlers
 * capture this object, so it has to live as long as they can be called.
 */
#include "appearance/ButtonStyleChooser.h"
#include "appearance/ButtonStyles.h"
#include "appearance/ColorSchemes.h"
#include "appearance/SchemeChooser.h"
#include "context/NotAvailable.h"
#include "context/SecondaryWindow.h"
#include "context/Subsystems.h"

namespace quavero {

namespace {

// Colour schemes and button styles of the main window, with their choosers.
class Appearance final : public Subsystem {
public:
    explicit Appearance(AppContext& ctx) : schemeChooser_(ctx), styleChooser_(ctx) {
        FrmMain& f = ctx.main;
        const ErrorTrap& trap = ctx.trap;
        for (const ColorScheme& scheme : kColorSchemes) {
            const ColorScheme* s = &scheme;
            (f.*s->menuItem).onClick = trap.wrap([&f, s] {
                if (!(f.*s->menuItem).checked()) ApplyColorScheme(f, *s);
            });
        }
        for (const ButtonStyle& style : kButtonStyles) {
            // The handler keeps the address of the table row, which stays valid because
            // kButtonStyles lives for the whole run.
            const ButtonStyle* s = &style;
            (f.*s->menuItem).onClick = trap.wrap([&ctx, s] {
                // Picking the current style again neither reloads pictures nor repeats the credit.
                // After a failed switch the state still holds the old prefix, so picking the new
                // style again retries it.
                if (ctx.state.ButtonStyle == s->prefix) return;
                ApplyButtonStyle(ctx, *s);
                if (s->credit) ctx.tell(s->credit);
            });
        }
        // A chooser that is open already is only brought forward.
        f.mnuViewColorDBox.onClick = trap.wrap([this, &ctx] {
            schemeChooser_.open([&ctx](FrmSchemeChoose& w) { WireSchemeChooser(ctx, w); },
                                CentredOn<FrmSchemeChoose>(ctx.screen));
        });
        f.mnuViewBtnDBox.onClick = trap.wrap([this, &ctx] {
            styleChooser_.open([&ctx](FrmBtnChoose& w) { WireButtonStyleChooser(ctx, w); },
                               CentredOn<FrmBtnChoose>(ctx.screen));
        });
        f.mnuViewSkinsDBox.onClick = trap.wrap([&ctx] { ctx.tell(kNotAvailable); });
    }

private:
    SecondaryWindow<FrmSchemeChoose> schemeChooser_;
    SecondaryWindow<FrmBtnChoose> styleChooser_;
};

}  // namespace

std::unique_ptr<Subsystem> MakeAppearance(AppContext& ctx) {
    return std::make_unique<Appearance>(ctx);
}

}  // namespace quavero
