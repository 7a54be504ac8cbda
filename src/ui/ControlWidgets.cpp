#include "ui/ControlWidgets.h"

#include "core/PathName.h"
#include "core/ShownText.h"
#include "core/TextCodec.h"
#include "ui/AccessiblePicture.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace quavero {

PictureBox::PictureBox(ImageBox& box, QWidget* parent) : QLabel(parent), box_(box) {
    InstallPictureAccessibility();
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAccessibleName(QString::fromStdString(box.toolTip()));
    showPicture();
    enabledChanged();
}

void PictureBox::enabledChanged() {
    const bool reachable = box_.actsAsButton && box_.enabled();
    setFocusPolicy(reachable ? Qt::StrongFocus : Qt::NoFocus);
    if (!reachable && hasFocus()) focusNextChild();
    QAccessible::State changed;
    changed.disabled = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void PictureBox::press() {
    box_.mouseDown();
    box_.mouseUp();
    box_.click();
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
    if (!box_.actsAsButton || e->key() != Qt::Key_Space || e->modifiers() != Qt::NoModifier) {
        QLabel::keyPressEvent(e);
        return;
    }
    if (!e->isAutoRepeat() && !spaceDown_) {
        spaceDown_ = true;
        box_.mouseDown();
    }
    e->accept();
}

void PictureBox::keyReleaseEvent(QKeyEvent* e) {
    if (!box_.actsAsButton || e->key() != Qt::Key_Space) {
        QLabel::keyReleaseEvent(e);
        return;
    }
    if (!e->isAutoRepeat() && spaceDown_) {
        spaceDown_ = false;
        box_.mouseUp();
        box_.click();
    }
    e->accept();
}

void PictureBox::focusOutEvent(QFocusEvent* e) {
    // Space held while the focus leaves: released without a click, as a push button does.
    if (spaceDown_) {
        spaceDown_ = false;
        box_.mouseUp();
    }
    QLabel::focusOutEvent(e);
}

void PictureBox::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    QStylePainter p(this);
    QStyleOptionFocusRect opt;
    opt.initFrom(this);
    opt.rect = rect().adjusted(1, 1, -1, -1);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, opt);
}

void PictureBox::showPicture() {
    const std::string& file = box_.picture();
    QPixmap pm;
    if (file.empty()) {
        pm.load(QStringLiteral(":/builtin/%1.png")
                        .arg(QString::fromStdString(box_.builtinPicture())));
    } else if (const auto& bytes = box_.pictureBytes()) {
        // The bytes the program read and checked: the file is not opened again.
        pm.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                        static_cast<uint>(bytes->size()));
    } else {
        pm.load(QString::fromStdString(file));
    }
    setPixmap(pm);
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    pressed_ = true;
    box_.mouseDown();
    e->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    const bool inside = rect().contains(e->position().toPoint());
    box_.mouseUp();
    // The object may have changed state during MouseUp; Click checks it again.
    if (wasPressed && inside) box_.click();
    e->accept();
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= box_.count()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // A row longer than any path is shown in part: the list measures and draws what it
        // is given, and a line of megabytes would hold the window for minutes.
        const std::string row =
                BoundedText(box_.items().head(index.row(), kShownTextBytes + 1), kShownTextBytes);
        return QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size()));
    }
    return {};
}

namespace {

// A byte that is not part of UTF-8 text read as the Windows Western code page, in which
// older text files were written; its five unused codes as Latin-1.
QChar LegacyChar(unsigned char b) {
    static constexpr char16_t k80[32] = {
            0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return b >= 0x80 && b < 0xA0 ? QChar(k80[b - 0x80]) : QChar(b);
}

// UTF-8 text as it is; any other byte (a path's, say) shown as its character, never as a
// replacement mark.
QString DecodeText(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && Utf8SequenceLength(t, i) > 0) i += Utf8SequenceLength(t, i);
    if (i == t.size()) return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    QString s = QString::fromUtf8(t.data(), static_cast<qsizetype>(i));
    while (i < t.size()) {
        const std::size_t start = i;
        while (i < t.size() && Utf8SequenceLength(t, i) > 0) i += Utf8SequenceLength(t, i);
        s += QString::fromUtf8(t.data() + start, static_cast<qsizetype>(i - start));
        if (i < t.size()) s += LegacyChar(static_cast<unsigned char>(t[i++]));
    }
    return s;
}

}  // namespace

int WrappingCheckBox::heightForWidth(int width) const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.rect = QRect(0, 0, width, sizeHint().height());
    const QRect textRect = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
    const QRect need = fontMetrics().boundingRect(QRect(0, 0, textRect.width(), 1 << 16),
                                                  Qt::TextWordWrap, opt.text);
    return std::max(style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this), need.height());
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    opt.text.clear();
    p.drawControl(QStyle::CE_CheckBox, opt);
    opt.text = caption;
    const QRect textRect = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
    p.drawItemText(textRect.adjusted(0, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(), isEnabled(),
                   caption, QPalette::WindowText);
}

bool TextBoxEdit::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && (k->modifiers() & Qt::ControlModifier)) {
            const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(!back);  // the text edit's own refuses while editable
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

QString ToWidgetText(const std::string& text) { return DecodeText(ShownText(text)); }

}  // namespace quavero
