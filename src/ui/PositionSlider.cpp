#include "ui/PositionSlider.h"

#include "engine/MediaEngine.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <cmath>

namespace quavero {

namespace {
constexpr int kPollMs = 200;
constexpr int kStepMs = 5000;
constexpr int kPageMs = 30000;

int toMs(double seconds)
{
    if (!(seconds > 0.0))
        return 0;
    return int(std::min(std::lround(seconds * 1000.0), long(INT32_MAX)));
}
}  // namespace

PositionSlider::PositionSlider(MediaEngine& engine, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), engine_(engine), timer_(new QTimer(this))
{
    setAccessibleName(QStringLiteral("Position Slider"));
    setToolTip(QStringLiteral("Position Slider"));
    setRange(0, 0);
    setSingleStep(kStepMs);
    setPageStep(kPageMs);
    setEnabled(false);

    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &PositionSlider::refresh);
    connect(this, &QSlider::sliderReleased, this, &PositionSlider::seekToSlider);
    // Keys, wheel and page clicks; a drag (SliderMove) seeks once, on release.
    connect(this, &QSlider::actionTriggered, this, [this](int action) {
        if (action != SliderMove && action != SliderNoAction && !isSliderDown())
            seekToSlider();
    });
    refresh();
}

void PositionSlider::refresh()
{
    const std::int32_t state = engine_.playState();
    const bool open = state != MediaEngine::kClosed;
    if (isEnabled() != open)
        setEnabled(open);
    const int end = open ? toMs(engine_.duration()) : 0;
    if (maximum() != end)
        setRange(0, end);  // a VBR file's length may still be refined
    showPosition();

    const bool moving = state == MediaEngine::kPaused || state == MediaEngine::kPlaying;
    if (moving && !timer_->isActive())
        timer_->start();
    else if (!moving && timer_->isActive())
        timer_->stop();
}

// Only a move of the handle by a pixel or more repaints: on a long track the handle stands
// still for seconds, and a paused track costs nothing.
void PositionSlider::showPosition()
{
    if (isSliderDown())
        return;
    const int ms = engine_.playState() == MediaEngine::kClosed
                       ? 0
                       : std::min(toMs(engine_.currentPosition()), maximum());
    if (value() == ms)
        return;
    const int span = std::max(1, width());
    const bool samePixel =
        ms != 0 && ms != maximum() &&
        QStyle::sliderPositionFromValue(minimum(), maximum(), value(), span) ==
            QStyle::sliderPositionFromValue(minimum(), maximum(), ms, span);
    if (!samePixel)
        setValue(ms);
}

void PositionSlider::seekToSlider()
{
    const int ms = sliderPosition();
    const bool again = ms == clickedAt_;
    clickedAt_ = -1;
    if (again)
        return;
    engine_.setCurrentPosition(ms / 1000.0);
    showPosition();
    emit seeked();
}

// A click on the groove jumps there (rather than paging) and can be dragged on from there.
void PositionSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && maximum() > minimum()) {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        const QPoint at = event->position().toPoint();
        if (!handle.contains(at)) {
            const QRect groove =
                style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
            const int span = groove.width() - handle.width();
            const int x = at.x() - groove.x() - handle.width() / 2;
            const int ms = QStyle::sliderValueFromPosition(minimum(), maximum(), x, span,
                                                           opt.upsideDown);
            setSliderPosition(ms);
            seekToSlider();
            clickedAt_ = ms;  // the release of this click needs no second seek
        }
    }
    QSlider::mousePressEvent(event);
}

}  // namespace quavero
