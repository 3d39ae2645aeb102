#pragma once
// Puts one menu description into the menu bar of every window that shows it, and keeps the
// items' enabled states current (when a menu opens, the focus moves or the undo stacks change).

#include "base/Subscription.h"
#include "standard-menus/views/MenuSpec.h"

#include <QObject>
#include <QPointer>

#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace varnok {

class UndoManager;

class MenuBars {
public:
    explicit MenuBars(std::vector<MenuSpec> menus, UndoManager* undo = nullptr);
    ~MenuBars();
    MenuBars(const MenuBars&) = delete;
    MenuBars& operator=(const MenuBars&) = delete;

    const std::vector<MenuSpec>& menus() const { return menus_; }
    const MenuSpec* menu(const std::string& title) const;

    // A QMainWindow's own menu bar, else a new bar at the top of the widget's layout.
    QMenuBar* attach(QWidget* window);
    void refresh();

    // The built actions of one item in every attached bar, for the tests.
    std::vector<QAction*> actions(const std::string& menuTitle, const std::string& itemTitle) const;

private:
    struct Built {
        QPointer<QAction> action;
        const MenuItemSpec* item;
    };
    void fill(QMenu* menu, const std::vector<MenuItemSpec>& items);
    void listWindows(QMenu* menu, int fixedCount);

    std::vector<MenuSpec> menus_;
    std::vector<Built> built_;
    std::vector<QPointer<QMenuBar>> bars_;
    Subscription undoChanged_;
    QMetaObject::Connection focusChanged_;
};

} // namespace varnok
