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
    // `engineSlider` makes the widget of the engine's position slider in the main window.
    explicit QtHost(FormView::EngineSliderFactory engineSlider) :
        engineSlider_(std::move(engineSlider)) {}
    ~QtHost() override;

    void formCreated(Form& form) override;
    void formDestroyed(Form& form) override;
    FormView* viewOf(const Form& form) const;

private:
    FormView::EngineSliderFactory engineSlider_;
    std::map<const Form*, QPointer<FormView>> views_;
};

}  // namespace quavero
