#pragma once

#include <QMargins>

class QWidget;

namespace quavero {

// The frame the window manager will draw around a top-level window that is not shown yet,
// so the window can be placed by its outer size before it appears. Asks the manager
// (_NET_REQUEST_FRAME_EXTENTS) and waits briefly for its answer; no frame without a window
// manager that answers, or on a platform other than X11.
// The window must be fixed in size.
QMargins ExpectedFrame(QWidget* window);

}  // namespace quavero
