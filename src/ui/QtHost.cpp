/*
 * Keeps a view for each form, keyed by the form's address, in QPointers that turn null if a view
 * is deleted elsewhere.
 */
#include "ui/QtHost.h"

namespace quavero {

QtHost::~QtHost() {
    for (auto& [form, view] : views_) delete view.data();
}

void QtHost::formCreated(Form& form) { views_[&form] = new FormView(form, engineSlider_); }

void QtHost::formDestroyed(Form& form) {
    auto it = views_.find(&form);
    if (it == views_.end()) return;
    if (FormView* view = it->second) {
        view->detach();
        // The view outlives this call; it is freed once control returns to the event loop.
        view->deleteLater();
    }
    views_.erase(it);
}

FormView* QtHost::viewOf(const Form& form) const {
    auto it = views_.find(&form);
    return it == views_.end() ? nullptr : it->second.data();
}

}  // namespace quavero
