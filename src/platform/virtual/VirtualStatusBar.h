#pragma once
// The simulated status bar: it keeps each item's icon, tooltip, menu and visibility so that tests
// and the self-test can read them and choose menu items as the user would.

#include "platform/StatusBar.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualStatusBar final : public StatusBar {
public:
    struct ItemState {
        StatusIcon icon;
        std::string toolTip;
        std::vector<StatusMenuItem> menu;
        bool visible = true;
        bool removed = false;
        std::string title;
        std::string accessibilityLabel;
        std::function<void()> click;
        int titleChanges = 0;
    };

    bool available() const override { return hasTray; }
    std::unique_ptr<StatusItem> makeItem() override;

    // False: a desktop without a tray.
    bool hasTray = true;

    // The first item still in the bar; none when there is none.
    const ItemState* item() const;
    // The menu's titles from the top, separators as "-".
    std::vector<std::string> titles() const;
    // Chooses the enabled item with this title; false when there is none.
    bool choose(const std::string& title);
    bool chooseAt(std::size_t index);
    // Every item still in the bar, in the order they were made.
    std::vector<const ItemState*> items() const;
    // Clicks the item whose tooltip is toolTip; false when none has a click action.
    bool click(const std::string& toolTip);

private:
    class Item;
    std::vector<std::shared_ptr<ItemState>> items_;
};

} // namespace varnok::platform
