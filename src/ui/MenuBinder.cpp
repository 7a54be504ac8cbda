/*
 * Builds the Qt menus from a tree of menu items and keeps the two in step. bind walks the tree and
 * records each item's action in actions_ and its parent in parents_. From then on a change in an
 * item goes through its listener to syncMenuItem, and a triggered action goes back to the item's
 * click. The listeners hold plain pointers, so the items and the binder must outlive them.
 */
#include "ui/MenuBinder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace quavero {

void MenuBinder::bind(QMenuBar* bar, const std::vector<MenuItem*>& menus) {
    for (MenuItem* top : menus) {
        QMenu* menu = bar->addMenu(Q(top->caption()));
        actions_[top] = menu->menuAction();
        buildMenu(menu, *top, nullptr);
        top->setListener([this, top](Prop, int) { syncMenuItem(*top); });
    }
}

QAction* MenuBinder::actionFor(const MenuItem& m) const {
    auto it = actions_.find(&m);
    return it == actions_.end() ? nullptr : it->second;
}

void MenuBinder::detach() {
    // A later sync does not undo this: QSignalBlocker puts back the blocked state it found.
    for (auto& [item, action] : actions_) action->blockSignals(true);
}

bool MenuBinder::effectivelyEnabled(const MenuItem& item) const {
    // With File disabled, an enabled File > Export > PDF gives false at the third step.
    for (const MenuItem* m = &item; m;) {
        if (!m->enabled()) return false;
        auto it = parents_.find(m);
        m = it == parents_.end() ? nullptr : it->second;
    }
    return true;
}

void MenuBinder::buildMenu(QMenu* menu, MenuItem& parentItem, MenuItem* grandParent) {
    if (grandParent) parents_[&parentItem] = grandParent;
    for (MenuItem* item : parentItem.children()) {
        // Set before descending, because syncing a nested item walks parents_ up to the top menu.
        parents_[item] = &parentItem;
        if (item->isSeparator()) {
            actions_[item] = menu->addSeparator();
            continue;
        }
        QAction* action;
        if (!item->children().empty()) {
            QMenu* sub = menu->addMenu(Q(item->caption()));
            action = sub->menuAction();
            actions_[item] = action;
            buildMenu(sub, *item, &parentItem);
        } else {
            action = menu->addAction(Q(item->caption()));
            actions_[item] = action;
            action->setCheckable(item->checkable);
            if (!item->shortcut().empty()) {
                action->setShortcut(QKeySequence(Q(item->shortcut())));
                action->setShortcutContext(Qt::WindowShortcut);
            }
            // The window is the connection's context, so destroying it drops the connection. A
            // checkable action has already flipped itself when triggered arrives.
            QObject::connect(action, &QAction::triggered, site_.window(), [this, item] {
                if (site_.detached()) return;
                syncMenuItem(*item);  // the check mark belongs to the object, not the click
                if (effectivelyEnabled(*item)) item->click();
            });
        }
        item->setListener([this, item](Prop, int) { syncMenuItem(*item); });
        syncMenuItem(*item);
    }
}

void MenuBinder::syncMenuItem(MenuItem& item) {
    QAction* action = actionFor(item);
    if (!action) return;
    const QSignalBlocker block(action);
    // A separator's caption only marks it as one; read out, it would be heard as "-".
    action->setText(item.isSeparator() ? QString() : Q(item.caption()));
    action->setChecked(item.checked());
    action->setVisible(item.visible());
    action->setEnabled(effectivelyEnabled(item));
    // Children follow because their enabled state depends on this item's.
    for (MenuItem* child : item.children()) syncMenuItem(*child);
}

}  // namespace quavero
