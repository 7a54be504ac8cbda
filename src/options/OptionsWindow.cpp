#include "options/OptionsWindow.h"

#include "formats/OptionsFile.h"

namespace quavero {

void OptionsWindow::open() {
    window_.open([this](FrmOptions& w) { wire(w); }, CentredOn<FrmOptions>(ctx_.screen));
}

void OptionsWindow::wire(FrmOptions& w) {
    const ErrorTrap& trap = ctx_.trap;
    for (CheckBox* box : {&w.chkAuto, &w.chkLyrics, &w.chkPlaylist})
        box->onClick = trap.wrap([&w] { w.showDescriptions(); });
    w.cmdSave.onClick = trap.wrap([&w] { w.close(); });
    w.onLoad = [this, &w] { load(w); };
    w.onUnload = trap.wrap([this, &w] { save(w); });
}

// A box is ticked only by the value 1. A file that is missing, short or holds a number beyond
// 16 bits is reported; the boxes read before the failure keep their values.
void OptionsWindow::load(FrmOptions& w) {
    CheckBox* boxes[] = {&w.chkAuto, &w.chkLyrics, &w.chkPlaylist};
    ctx_.trap.run([this, &boxes] {
        ReadIntegerItemsEach(
                ctx_.dataFile(kOptionsFileName), 3,
                [&boxes](std::size_t i, std::int16_t value) { boxes[i]->setChecked(value == 1); },
                &ctx_.unread);
    });
    w.showDescriptions();
}

// A failed write is reported and changes nothing in effect; the window closes anyway.
void OptionsWindow::save(FrmOptions& w) {
    OptionFlags flags;
    flags.autoPlay = w.chkAuto.checked();
    flags.askForLyrics = w.chkLyrics.checked();
    flags.autoAdd = w.chkPlaylist.checked();
    WriteOptionsFile(ctx_.dataFile(kOptionsFileName), flags, &ctx_.unread);
    ctx_.engine.setAutoStart(flags.autoPlay);
    ctx_.state.AutoAddOnOpen = flags.autoAdd ? 1 : 0;
}

}  // namespace quavero
