#include "context/NotAvailable.h"
#include "context/Subsystems.h"
#include "options/OptionsWindow.h"

namespace quavero {

namespace {

// Tools > Options: Set Options opens the Options window; Set Defaults is not there yet.
class Options final : public Subsystem {
public:
    explicit Options(AppContext& ctx) : window_(ctx) {
        FrmMain& f = ctx.main;
        f.mnuToolsOpOptions.onClick = ctx.trap.wrap([this] { window_.open(); });
        f.mnuToolsOpDefaults.onClick = ctx.trap.wrap([&ctx] { ctx.tell(kNotAvailable); });
    }

private:
    OptionsWindow window_;
};

}  // namespace

std::unique_ptr<Subsystem> MakeOptions(AppContext& ctx) { return std::make_unique<Options>(ctx); }

}  // namespace quavero
