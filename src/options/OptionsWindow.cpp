#include "options/OptionsWindow.h"

#include "options/OptionsFile.h"

#include <cmath>

namespace quavero {

namespace {

void CentreOnScreen(const Screen& screen, Form& form) {
    float left = static_cast<float>(screen.widthUnits()) / 2.0f -
                 static_cast<float>(form.width()) / 2.0f;
    float top = static_cast<float>(screen.heightUnits()) / 2.0f -
                static_cast<float>(form.height()) / 2.0f;
    form.move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

}  // namespace

void OptionsWindow::open() {
    if (form_) {
        form_->activate();
        return;
    }
    form_ = std::make_unique<FrmOptions>(ctx_.host);
    FrmOptions& w = *form_;
    const ErrorTrap& trap = ctx_.trap;
    for (CheckBox* box : {&w.chkAuto, &w.chkLyrics, &w.chkPlaylist})
        box->onClick = trap.wrap([&w] { w.showDescriptions(); });
    w.cmdSave.onClick = trap.wrap([&w] { w.close(); });  // the object is gone after this
    w.onLoad = [this, &w] { load(w); };
    w.onUnload = trap.wrap([this, &w] { save(w); });
    w.onClosed = [this] { form_.reset(); };
    w.attach();
    Fire(w.onLoad);
    CentreOnScreen(ctx_.screen, w);
    w.show();
}

// A box is ticked only by the value 1. A file that is missing, short or holds a number beyond
// 16 bits is reported; the boxes read before the failure keep their values.
void OptionsWindow::load(FrmOptions& w) {
    CheckBox* boxes[] = {&w.chkAuto, &w.chkLyrics, &w.chkPlaylist};
    ctx_.trap.run([this, &boxes] {
        ReadIntegerItemsEach(ctx_.dataFile(kOptionsFileName), 3,
                             [&boxes](std::size_t i, std::int16_t value) {
                                 boxes[i]->setChecked(value == 1);
                             });
    });
    w.showDescriptions();
}

// A failed write is reported and changes nothing in effect; the window closes anyway.
void OptionsWindow::save(FrmOptions& w) {
    OptionFlags flags;
    flags.autoPlay = w.chkAuto.checked();
    flags.askForLyrics = w.chkLyrics.checked();
    flags.autoAdd = w.chkPlaylist.checked();
    WriteOptionsFile(ctx_.dataFile(kOptionsFileName), flags);
    ctx_.engine.setAutoStart(flags.autoPlay);
    ctx_.state.AutoAddOnOpen = flags.autoAdd ? 1 : 0;
}

}  // namespace quavero
