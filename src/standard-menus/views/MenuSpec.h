#pragma once
// A menu as a description: titles, key equivalents, actions and enabled checks. The menu bars of
// the windows are built from it, and tests read it without opening a menu.

#include <functional>
#include <string>
#include <vector>

namespace varnok {

struct MenuItemSpec {
    enum class Kind { action, separator, submenu };

    Kind kind = Kind::action;
    std::string title;
    // Qt's portable key text ("Ctrl+Shift+Z"; ⌘ is Ctrl and ⌃ is Meta); empty for none.
    std::string shortcut;
    std::function<void()> run;
    // None: always enabled.
    std::function<bool()> enabled;
    std::vector<MenuItemSpec> items;   // of a submenu

    bool isEnabled() const { return !enabled || enabled(); }

    static MenuItemSpec action(std::string title, std::string shortcut, std::function<void()> run,
                               std::function<bool()> enabled = {}) {
        MenuItemSpec item;
        item.title = std::move(title);
        item.shortcut = std::move(shortcut);
        item.run = std::move(run);
        item.enabled = std::move(enabled);
        return item;
    }
    static MenuItemSpec separator() {
        MenuItemSpec item;
        item.kind = Kind::separator;
        return item;
    }
    static MenuItemSpec submenu(std::string title, std::vector<MenuItemSpec> items) {
        MenuItemSpec item;
        item.kind = Kind::submenu;
        item.title = std::move(title);
        item.items = std::move(items);
        return item;
    }
};

struct MenuSpec {
    std::string title;
    std::vector<MenuItemSpec> items;
    // The open windows are listed after the items each time the menu opens.
    bool listsWindows = false;

    // The first action item with that title, or null.
    const MenuItemSpec* find(const std::string& itemTitle) const {
        for (const MenuItemSpec& item : items)
            if (item.kind != MenuItemSpec::Kind::separator && item.title == itemTitle) return &item;
        return nullptr;
    }
};

} // namespace varnok
