#pragma once

#include "app/OutsideRequests.h"

#include <QObject>

#include <functional>
#include <vector>

class QMimeData;

namespace quavero {

// What was dropped, as the program's logic sees it: local files as their paths' bytes, any
// other address or text as it came.
std::vector<DroppedItem> DroppedItems(const QMimeData& data);

// Takes drags of addresses or text on a widget and hands what is dropped to a request of the
// logic, which decides whether to open, add or refuse it. The request runs from the event
// loop once the drop has finished, so the drag source is never kept waiting by a box.
class DropTarget final : public QObject {
    Q_OBJECT
public:
    using Request = std::function<void(std::vector<DroppedItem>)>;
    DropTarget(QWidget* widget, Request request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Request request_;
};

}  // namespace quavero
