#pragma once

#include "core/Form.h"
#include "ui/FormView.h"

#include <QPointer>
#include <map>

namespace quavero {

// Builds the real window of every window object when it is created and drops it when the
// object goes.
class QtHost final : public WindowHost {
public:
    explicit QtHost(FormView::SpecialWidget special) : special_(std::move(special)) {}
    ~QtHost() override;

    void formCreated(Form& form) override;
    void formDestroyed(Form& form) override;
    FormView* viewOf(const Form& form) const;

private:
    FormView::SpecialWidget special_;
    std::map<const Form*, QPointer<FormView>> views_;
};

}  // namespace quavero
