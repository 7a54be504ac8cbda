#pragma once

#include "app/AppContext.h"
#include "options/FrmOptions.h"

#include <memory>

namespace quavero {

// The Options window's life: at most one, modeless, built by Set Options and dropped when
// it closes. Closing it by either way saves the boxes and puts them into effect.
class OptionsWindow {
public:
    explicit OptionsWindow(AppContext& ctx) : ctx_(ctx) {}

    // Shows the window, or brings the open one to the front without reading the file again.
    void open();
    FrmOptions* form() const { return form_.get(); }

private:
    void load(FrmOptions& w);
    void save(FrmOptions& w);

    AppContext& ctx_;
    std::unique_ptr<FrmOptions> form_;
};

}  // namespace quavero
