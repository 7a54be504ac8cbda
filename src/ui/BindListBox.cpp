/*
 * Ties a list object to a Qt list view in both directions. Selections and double-clicks in the
 * view go to the object, while the object's changes return through the mirror callback, which
 * updates the model or reapplies the object's index. Both share site.syncing, which keeps a
 * mirrored selection from coming back as the user's choice.
 */
#include "ui/ControlBinder.h"
#include "ui/ControlWidgets.h"

#include <QListView>

namespace quavero {

// The rows come straight from the object (no widget per row); a list of the program's own
// captions widens to its longest row, a list of the user's paths is never all measured.
Bound BindListBox(ListBox& list, BindSite& site) {
    auto* view = new QListView(site.client());
    auto* rowStyle = new NarrowRowStyle;
    // setStyle takes no ownership, so the view becomes the parent that deletes the style.
    rowStyle->setParent(view);
    view->setStyle(rowStyle);
    auto* model = new ListBoxModel(list, view);
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto showSelection = [&site, view, model, &list] {
        site.syncing = true;
        if (list.listIndex() < 0) {
            view->selectionModel()->clearSelection();
            // clearSelection leaves the current index in place; unless it is reset too, clicking
            // the same row again raises no currentChanged.
            view->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        } else {
            QModelIndex i = model->index(list.listIndex());
            view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
            view->scrollTo(i);
        }
        site.syncing = false;
    };
    // Must follow setModel, which gives the view a new selection model.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, site.window(),
                     [&site, &list](const QModelIndex& cur) {
                         if (site.detached() || site.syncing) return;
                         list.userSelect(cur.isValid() ? cur.row() : -1);
                     });
    QObject::connect(view, &QListView::doubleClicked, site.window(), [&site, &list] {
        if (!site.detached()) list.dblClick();
    });
    Bound b{view};
    b.mirror = [model, showSelection](Prop p, int index) {
        switch (p) {
        case Prop::ItemsReset:
            model->itemsReset();
            showSelection();
            break;
        // Appending shifts no existing row, so the selection stays as it is.
        case Prop::ItemAppended: model->itemsAppended(index); break;
        case Prop::ItemRemoved:
            model->itemRemoved(index);
            showSelection();
            break;
        case Prop::Selection: showSelection(); break;
        default: break;
        }
    };
    if (list.rowsFitWidth)
        b.captionSize = [view](int) -> QSize {
            if (!view->model() || view->model()->rowCount() == 0) return {};
            // A longest row of 200 with a frame of 1 gives 202.
            return QSize(view->sizeHintForColumn(0) + 2 * view->frameWidth(), 0);
        };
    if (list.count() > 0) model->itemsReset();
    return b;
}

}  // namespace quavero
