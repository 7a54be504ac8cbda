#include "ui/ControlBinder.h"

#include <QLabel>

namespace quavero {

Bound BindLabel(Label& lbl, BindSite& site) {
    auto* ql = new QLabel(Q(lbl.caption()), site.client());
    ql->setAlignment((lbl.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    ql->setWordWrap(lbl.wordWrap);
    ql->setTextFormat(Qt::PlainText);
    ql->setAutoFillBackground(true);
    if (lbl.fontSize > 0) {
        QFont f = ql->font();
        f.setPointSizeF(lbl.fontSize);
        ql->setFont(f);
    }
    PaintColours(ql, QPalette::Window, lbl.backColor(), lbl.foreColor());
    Bound b{ql};
    b.keepsNamedColours = true;
    b.mirror = [ql, &lbl](Prop p, int) {
        if (p == Prop::Caption) ql->setText(Q(lbl.caption()));
        if (p == Prop::BackColor || p == Prop::ForeColor)
            PaintColours(ql, QPalette::Window, lbl.backColor(), lbl.foreColor());
    };
    b.captionSize = [ql](int width) -> QSize {
        if (ql->text().isEmpty()) return {};
        return ql->wordWrap() ? QSize(0, ql->heightForWidth(width)) : ql->sizeHint();
    };
    return b;
}

}  // namespace quavero
