#include "ui/PositionSlider.h"

#include "engine/MediaEngine.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <cmath>

namespace quavero {

namespace {
// While the handle cannot be placed (the position does not move yet, or cannot be read),
// it is asked again this often.
constexpr int kRetryMs = 200;
constexpr int kShortestAimMs = 15;
constexpr int kStepMs = 5000;
constexpr int kPageMs = 30000;

int SecondsToMs(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return int(std::min(std::lround(seconds * 1000.0), long(INT32_MAX)));
}
}  // namespace

PositionSlider::PositionSlider(MediaEngine& engine, QWidget* parent) :
    QSlider(Qt::Horizontal, parent), engine_(engine), timer_(new QTimer(this)) {
    setAccessibleName(QStringLiteral("Position Slider"));
    setToolTip(QStringLiteral("Position Slider"));
    setRange(0, 0);
    setSingleStep(kStepMs);
    setPageStep(kPageMs);
    setEnabled(false);

    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &PositionSlider::showPosition);
    connect(this, &QSlider::sliderReleased, this, &PositionSlider::seekToSlider);
    // Keys, wheel and page clicks; a drag (SliderMove) seeks once, on release.
    connect(this, &QSlider::actionTriggered, this, [this](int action) {
        if (action != SliderMove && action != SliderNoAction && !isSliderDown()) seekToSlider();
    });
    refresh();
}

void PositionSlider::refresh() {
    const std::int32_t state = engine_.playState();
    const bool open = state != MediaEngine::kClosed;
    if (isEnabled() != open) setEnabled(open);
    const int end = open ? SecondsToMs(engine_.duration()) : 0;
    if (maximum() != end) setRange(0, end);  // a VBR file's length may still be refined
    showPosition();
}

// Only a move of the handle by a pixel or more repaints: on a long track the handle stands
// still for seconds, and a paused track costs nothing.
void PositionSlider::showPosition() {
    if (!isSliderDown()) {
        const int ms = engine_.playState() == MediaEngine::kClosed
                               ? 0
                               : std::min(SecondsToMs(engine_.currentPosition()), maximum());
        const int span = std::max(1, width());
        const bool samePixel =
                ms != 0 && ms != maximum() &&
                QStyle::sliderPositionFromValue(minimum(), maximum(), value(), span) ==
                        QStyle::sliderPositionFromValue(minimum(), maximum(), ms, span);
        if (value() != ms && !samePixel) setValue(ms);
    }
    aimAtNextPixel();
}

// While playing, the next wake-up is when the position reaches the handle's next pixel;
// paused or stopped, the handle stands still until a report moves it.
void PositionSlider::aimAtNextPixel() {
    const double rate = engine_.rate();
    if (engine_.playState() != MediaEngine::kPlaying || maximum() <= 0 || !(rate > 0.0)) {
        timer_->stop();
        return;
    }
    const int ms = std::min(SecondsToMs(engine_.currentPosition()), maximum());
    if (ms >= maximum()) {
        timer_->stop();
        return;
    }
    const int span = std::max(1, width());
    const int pixel = QStyle::sliderPositionFromValue(0, maximum(), ms, span);
    // The first value drawn on a later pixel: near the proportional guess, then checked.
    auto at = [&](long long v) {
        return QStyle::sliderPositionFromValue(0, maximum(), int(v), span);
    };
    long long next = std::max<long long>(ms + 1, (long long)(pixel + 1) * maximum() / span - 1);
    while (next < maximum() && at(next) <= pixel) ++next;
    while (next - 1 > ms && at(next - 1) > pixel) --next;
    const double wait = double(next - ms) / rate;
    int delay = wait > kPageMs ? kPageMs : int(std::ceil(wait));
    if (isSliderDown() || ms == 0)
        delay = kRetryMs;  // a drag in progress, or a track whose clock has not started
    timer_->start(std::max(delay, kShortestAimMs));
}

void PositionSlider::seekToSlider() {
    const int ms = sliderPosition();
    const bool again = ms == clickedAt_;
    clickedAt_ = -1;
    if (again) return;
    engine_.setCurrentPosition(ms / 1000.0);
    showPosition();
    emit seeked();
}

// A moved handle repaints the strip from where it was to where it is (the groove's filled
// part changes only there), not the whole slider with its groove and ticks.
void PositionSlider::sliderChange(SliderChange change) {
    if (change != SliderValueChange || !isVisible()) {
        QSlider::sliderChange(change);
        handle_ = {};
        return;
    }
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect now =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const QRect was = handle_.isNull() ? rect() : handle_;
    handle_ = now;
    const QRect strip = was.united(now);
    update(QRect(strip.left() - 2, 0, strip.width() + 4, height()));
}

// A click on the groove jumps there (rather than paging) and can be dragged on from there.
void PositionSlider::mousePressEvent(QMouseEvent* event) {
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
            const int ms =
                    QStyle::sliderValueFromPosition(minimum(), maximum(), x, span, opt.upsideDown);
            setSliderPosition(ms);
            seekToSlider();
            clickedAt_ = ms;  // the release of this click needs no second seek
        }
    }
    QSlider::mousePressEvent(event);
}

}  // namespace quavero
