#pragma once
// The program's item in the system's status bar (the menu bar on a Mac, the tray on a Linux
// desktop): an icon named by a symbol of the icon font, a tooltip and a menu. The caller keeps the
// menu's model and hands the whole list over after each change.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnok::platform {

struct StatusMenuItem {
    bool separator = false;
    std::string title;
    bool enabled = true;
    bool checked = false;
    // What the item stands for (a macro's id), for the action to read; empty for fixed items.
    std::string represented;
    std::function<void()> action;

    static StatusMenuItem line() {
        StatusMenuItem item;
        item.separator = true;
        return item;
    }
    static StatusMenuItem make(std::string title, std::function<void()> action, std::string represented = {}) {
        StatusMenuItem item;
        item.title = std::move(title);
        item.action = std::move(action);
        item.represented = std::move(represented);
        return item;
    }
};

struct StatusIcon {
    std::string symbol;    // a name of the icon font's table
    bool dimmed = false;   // drawn as disabled
    bool operator==(const StatusIcon&) const = default;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setIcon(const StatusIcon& icon) = 0;
    virtual void setToolTip(const std::string& text) = 0;
    virtual void setMenu(std::vector<StatusMenuItem> items) = 0;
    // A hidden item keeps its menu and icon.
    virtual void setVisible(bool visible) = 0;
    // Text beside the icon (the menu bar shows it; a tray may not), what a screen reader says, and
    // what a click does instead of opening the menu. Items without them keep none.
    virtual void setTitle(const std::string& /*title*/) {}
    virtual void setAccessibilityLabel(const std::string& /*label*/) {}
    virtual void setClickAction(std::function<void()> /*action*/) {}
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    // False where the desktop shows no status items at all.
    virtual bool available() const = 0;
    virtual std::unique_ptr<StatusItem> makeItem() = 0;
};

} // namespace varnok::platform
