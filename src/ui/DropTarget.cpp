/*
 * Answers a widget's drag enter, move and drop through an event filter, so the widget itself does
 * not see them; a drop is read into items at once, and the request gets them on a later pass of
 * the event loop.
 */
#include "ui/DropTarget.h"

#include "ui/FileAddress.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace quavero {

std::vector<DroppedItem> DroppedItems(const QMimeData& data) {
    std::vector<DroppedItem> items;
    // Addresses win over text: a drag offering both gives no text item.
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            if (std::optional<std::string> path = LocalPathOfUrl(url))
                items.push_back({std::move(*path), true});
            else items.push_back({url.toString().toStdString(), false});
        }
    } else if (data.hasText()) {
        items.push_back({data.text().toStdString(), false});
    }
    return items;
}

DropTarget::DropTarget(QWidget* widget, Request request) :
    QObject(widget), request_(std::move(request)) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QMimeData* data = e->mimeData();
        if (data && (data->hasUrls() || data->hasText())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        std::vector<DroppedItem> items =
                e->mimeData() ? DroppedItems(*e->mimeData()) : std::vector<DroppedItem>{};
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // With `this` as context the call is dropped if the widget, and this child with it, is
        // destroyed first. The lambda owns the items because the event's data need not outlive the
        // event.
        QTimer::singleShot(0, this, [this, items = std::move(items)]() mutable {
            request_(std::move(items));
        });
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace quavero
