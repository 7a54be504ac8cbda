#pragma once

#include "ui/ControlBinder.h"

#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace quavero {

// The binder of a window's menus: a menu, submenu, item or separator for every menu item,
// mirroring its caption, check mark, visibility and enabled state (an item is usable only
// while every menu above it is enabled too); a chosen item, or its shortcut, clicks it.
class MenuBinder {
public:
    explicit MenuBinder(BindSite& site) : site_(site) {}

    void bind(QMenuBar* bar, const std::vector<MenuItem*>& menus);
    QAction* actionFor(const MenuItem& m) const;
    // The window object is gone: the actions forward nothing more.
    void detach();

private:
    void buildMenu(QMenu* menu, MenuItem& item, MenuItem* parent);
    void syncMenuItem(MenuItem& item);
    bool effectivelyEnabled(const MenuItem& item) const;

    BindSite& site_;
    std::map<const MenuItem*, QAction*> actions_;
    std::map<const MenuItem*, MenuItem*> parents_;
};

}  // namespace quavero
