#pragma once

#include "context/AppContext.h"
#include "core/Form.h"
#include "core/Services.h"

#include <functional>
#include <memory>
#include <vector>

namespace quavero {

// Where a window of `length` starts so that it stands centred on a screen of `screenLength`;
// an odd remainder leaves the extra unit after the window.
constexpr int CentredStart(int screenLength, int length) { return (screenLength - length) / 2; }

inline void CentreOnScreen(const Screen& screen, Form& form) {
    form.move(CentredStart(screen.widthUnits(), form.width()),
              CentredStart(screen.heightUnits(), form.height()));
}

// One kind of secondary window: at most one at a time, built hidden when a command needs it
// and dropped after it closes. The drop waits until no handler runs, since the handler that
// closed it, or one waiting in a modal box meanwhile, may still be inside the window.
template <class Window>
class SecondaryWindow {
public:
    using Step = std::function<void(Window&)>;

    explicit SecondaryWindow(AppContext& ctx) : ctx_(ctx) {}
    SecondaryWindow(const SecondaryWindow&) = delete;
    SecondaryWindow& operator=(const SecondaryWindow&) = delete;

    // The open window, or none.
    Window* form() const { return open_.get(); }

    // The open window, or a new hidden one that `wire` has given its handlers.
    Window& existingOrNew(const Step& wire) {
        if (open_) return *open_;
        auto w = std::make_unique<Window>(ctx_.host);
        wire(*w);
        w->onClosed = [this, form = w.get()] { retire(form); };
        w->attach();
        open_ = std::move(w);
        return *open_;
    }

    // Brings the open window to the front without loading it again, or shows a new one:
    // wired, loaded, then placed (and filled) by `place` before it appears. Returns whether
    // the window is new.
    bool open(const Step& wire, const Step& place) {
        if (open_) {
            open_->activate();
            return false;
        }
        Window& w = existingOrNew(wire);
        Fire(w.onLoad);
        place(w);
        w.show();
        return true;
    }

    // Closes the open window, if there is one; its closing steps run.
    void close() {
        if (open_) open_->close();
    }

private:
    void retire(Window* form) {
        if (open_.get() != form) return;
        closed_->push_back(std::move(open_));
        ctx_.trap.whenIdle([closed = std::weak_ptr<Closed>(closed_)] {
            if (auto c = closed.lock()) Closed().swap(*c);
        });
    }

    using Closed = std::vector<std::unique_ptr<Window>>;
    AppContext& ctx_;  // read afresh: the host may be set after the subsystems are made
    std::unique_ptr<Window> open_;
    std::shared_ptr<Closed> closed_ = std::make_shared<Closed>();
};

// Centres a new window on the screen before it appears.
template <class Window>
typename SecondaryWindow<Window>::Step CentredOn(const Screen& screen) {
    return [&screen](Window& w) { CentreOnScreen(screen, w); };
}

}  // namespace quavero
