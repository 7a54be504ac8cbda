#pragma once

#include <QRect>
#include <QSlider>

class QTimer;

namespace quavero {

class MediaEngine;

// The track's position as a horizontal slider. It follows the state changes and seeks its
// owner passes on through refresh(); while the track plays it wakes only when the handle
// is due to move by a pixel. It seeks when the user releases a drag, clicks the groove,
// scrolls or uses the keys.
class PositionSlider : public QSlider {
    Q_OBJECT
public:
    PositionSlider(MediaEngine& engine, QWidget* parent);

public slots:
    void refresh();

signals:
    // The user moved the track's position.
    void seeked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    void showPosition();
    void aimAtNextPixel();
    void seekToSlider();

    MediaEngine& engine_;
    QTimer* timer_;
    int clickedAt_ = -1;
    QRect handle_;  // where the handle was last drawn
};

}  // namespace quavero
