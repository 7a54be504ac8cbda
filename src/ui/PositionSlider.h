#pragma once

#include <QSlider>

class QTimer;

namespace quavero {

class MediaEngine;

// The track's position as a horizontal slider. It polls the engine only while media is
// playing or paused, follows the state changes its owner passes on through refresh(), and
// seeks when the user releases a drag, clicks the groove, scrolls or uses the keys.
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

private:
    void showPosition();
    void seekToSlider();

    MediaEngine& engine_;
    QTimer* timer_;
    int clickedAt_ = -1;
};

}  // namespace quavero
