#pragma once

#include "context/AppContext.h"
#include "context/SecondaryWindow.h"
#include "options/FrmOptions.h"

namespace quavero {

// The Options window's life: at most one, modeless, built by Set Options and dropped when
// it closes. Closing it by either way saves the boxes and puts them into effect.
class OptionsWindow {
public:
    explicit OptionsWindow(AppContext& ctx) : ctx_(ctx), window_(ctx) {}

    // Shows the window, or brings the open one to the front without reading the file again.
    void open();
    FrmOptions* form() const { return window_.form(); }

private:
    void wire(FrmOptions& w);
    void load(FrmOptions& w);
    void save(FrmOptions& w);

    AppContext& ctx_;
    SecondaryWindow<FrmOptions> window_;
};

}  // namespace quavero
