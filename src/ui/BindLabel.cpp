#include "ui/ControlBinder.h"

#include "core/PathName.h"

#include <QLabel>

namespace quavero {

namespace {

// A caption as the label shows it: a label lays out and wraps all it is given, so a caption
// longer than any path with its words is shown in part.
QString Shown(const Label& lbl) { return Q(BoundedText(lbl.caption(), kShownTextBytes)); }

}  // namespace

Bound BindLabel(Label& lbl, BindSite& site) {
    auto* ql = new QLabel(Shown(lbl), site.client());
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
        if (p == Prop::Caption) ql->setText(Shown(lbl));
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
