/*
 * Ties a window's life to its host and runs its closing steps in order. The destructor reports
 * only a form that attach() announced.
 */
#include "core/Form.h"

namespace quavero {

Form::Form(std::string name, std::string caption, int clientWidth, int clientHeight,
           WindowHost* host) :
    Control(std::move(name), Rect{0, 0, clientWidth, clientHeight}),
    caption_(std::move(caption)),
    clientWidth_(clientWidth),
    clientHeight_(clientHeight),
    host_(host) {
    setVisible(false);
}

Form::~Form() {
    if (host_ && attached_) host_->formDestroyed(*this);
}

void Form::attach() {
    if (host_ && !attached_) {
        attached_ = true;
        host_->formCreated(*this);
    }
}

bool Form::close() {
    if (closed_) return true;
    if (onQueryUnload && onQueryUnload()) return false;
    // Set before the handlers run, so a close() called from onUnload returns true at once instead
    // of unloading twice.
    closed_ = true;
    if (onUnload) onUnload();
    hide();
    if (onClosed) onClosed();
    return true;
}

}  // namespace quavero
