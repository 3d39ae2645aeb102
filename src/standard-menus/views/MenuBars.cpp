/*
 * Builds a Qt menu bar for each attached window from one shared list of menu specs and keeps their
 * items enabled or disabled in step. fill records every action it makes beside the spec it came
 * from, and refresh walks those pairs to ask each spec for its state. A refresh follows a change
 * in the undo manager, a change of focus and the opening of a menu. The pairs point into menus_,
 * so that list must stay unchanged once a window is attached.
 */
#include "standard-menus/views/MenuBars.h"

#include "base/UndoManager.h"
#include "platform/qt/QtHost.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace varnok {

MenuBars::MenuBars(std::vector<MenuSpec> menus, UndoManager* undo) : menus_(std::move(menus)) {
    if (undo) undoChanged_ = undo->onChange([this] { refresh(); });
    // This connection has no receiver object that would end it, and the lambda captures this, so
    // the destructor must disconnect it.
    focusChanged_ = QObject::connect(qApp, &QApplication::focusChanged, [this] { refresh(); });
}

MenuBars::~MenuBars() { QObject::disconnect(focusChanged_); }

const MenuSpec* MenuBars::menu(const std::string& title) const {
    for (const MenuSpec& m : menus_)
        if (m.title == title) return &m;
    return nullptr;
}

QMenuBar* MenuBars::attach(QWidget* window) {
    QMenuBar* bar = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        bar = main->menuBar();
    } else {
        // A window that is no QMainWindow gets a bar of its own, placed above its contents by the
        // layout if there is one.
        bar = new QMenuBar(window);
        if (window->layout()) window->layout()->setMenuBar(bar);
    }
    for (const MenuSpec& spec : menus_) {
        QMenu* menu = bar->addMenu(QString::fromStdString(spec.title));
        fill(menu, spec.items);
        // Counted before any window is listed, separators included. mainMenu's Window menu has 4,
        // so whatever stands at index 4 or later was put there by listWindows.
        const int fixed = int(menu->actions().size());
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, fixed, lists = spec.listsWindows] {
            refresh();
            if (lists) listWindows(menu, fixed);
        });
    }
    bars_.emplace_back(bar);
    refresh();
    return bar;
}

void MenuBars::fill(QMenu* menu, const std::vector<MenuItemSpec>& items) {
    for (const MenuItemSpec& item : items) {
        switch (item.kind) {
        case MenuItemSpec::Kind::separator: menu->addSeparator(); break;
        case MenuItemSpec::Kind::submenu: {
            QMenu* sub = menu->addMenu(QString::fromStdString(item.title));
            fill(sub, item.items);
            // Submenus are recorded too, so that actions() can find them by title; refresh passes
            // over them.
            built_.push_back({sub->menuAction(), &item});
            break;
        }
        case MenuItemSpec::Kind::action: {
            QAction* action = menu->addAction(QString::fromStdString(item.title));
            if (!item.shortcut.empty())
                action->setShortcut(QKeySequence::fromString(QString::fromStdString(item.shortcut),
                                                             QKeySequence::PortableText));
            // Qt must not move items into a native application menu by their titles.
            action->setMenuRole(QAction::NoRole);
            // item is captured by reference to the element in menus_, not to a copy, which is why
            // the loop must run over references.
            QObject::connect(action, &QAction::triggered, action, [&item] {
                if (item.run) item.run();
            });
            built_.push_back({action, &item});
            break;
        }
        }
    }
}

void MenuBars::listWindows(QMenu* menu, int fixedCount) {
    // This is a copy of the list, so removing actions from the menu does not shift the indexes.
    // removeAction only detaches; deleteLater then frees the old entry.
    const auto actions = menu->actions();
    for (int i = fixedCount; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    bool first = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A minimized window does not count as hidden, so it is still listed and can be brought
        // back from here. Windows without a title are left out.
        if (w->isHidden() || w->windowType() != Qt::Window || w->windowTitle().isEmpty()) continue;
        if (first) menu->addSeparator();
        first = false;
        QAction* a = menu->addAction(w->windowTitle());
        a->setCheckable(true);
        a->setChecked(w == QApplication::activeWindow());
        // The window may be destroyed while its entry is still in the menu; the guarded pointer
        // then reads null and the click does nothing.
        QPointer<QWidget> target(w);
        QObject::connect(a, &QAction::triggered, a, [target] {
            if (!target) return;
            target->showNormal();
            platform::QtHost::raise(*target);
            platform::QtHost::activate(*target);
        });
    }
}

void MenuBars::refresh() {
    for (const Built& b : built_)
        if (b.action && b.item->kind == MenuItemSpec::Kind::action) b.action->setEnabled(b.item->isEnabled());
}

// Gives one action for each bar that holds the item. An unknown title leaves item null, which
// matches no recorded pair, so the result is empty.
std::vector<QAction*> MenuBars::actions(const std::string& menuTitle, const std::string& itemTitle) const {
    const MenuSpec* m = menu(menuTitle);
    const MenuItemSpec* item = m ? m->find(itemTitle) : nullptr;
    std::vector<QAction*> out;
    for (const Built& b : built_)
        if (b.item == item && b.action) out.push_back(b.action);
    return out;
}

} // namespace varnok
