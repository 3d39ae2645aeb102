/*
 * Splits each status item into a handle for the program and a state record that the bar shares.
 * Setters on the handle write into the record, and the test-side methods read it or run the
 * actions stored there. Records are never erased, only marked as removed, so pointers given out by
 * item and items stay valid as long as the bar does.
 */
#include "platform/virtual/VirtualStatusBar.h"

namespace varnok::platform {

class VirtualStatusBar::Item final : public StatusItem {
public:
    explicit Item(std::shared_ptr<ItemState> state) : state_(std::move(state)) {}
    // Destroying the handle is what takes the item out of the bar; lookups then skip its record.
    ~Item() override { state_->removed = true; }
    void setIcon(const StatusIcon& icon) override { state_->icon = icon; }
    void setToolTip(const std::string& text) override { state_->toolTip = text; }
    void setMenu(std::vector<StatusMenuItem> items) override { state_->menu = std::move(items); }
    void setVisible(bool visible) override { state_->visible = visible; }
    void setTitle(const std::string& title) override {
        state_->title = title;
        // Counts every call, even one that sets the same title again.
        ++state_->titleChanges;
    }
    void setAccessibilityLabel(const std::string& label) override { state_->accessibilityLabel = label; }
    void setClickAction(std::function<void()> action) override { state_->click = std::move(action); }

private:
    std::shared_ptr<ItemState> state_;
};

std::unique_ptr<StatusItem> VirtualStatusBar::makeItem() {
    auto state = std::make_shared<ItemState>();
    items_.push_back(state);
    return std::make_unique<Item>(state);
}

const VirtualStatusBar::ItemState* VirtualStatusBar::item() const {
    for (const auto& state : items_)
        if (!state->removed) return state.get();
    return nullptr;
}

// Separators keep their place as "-", so positions here match the indexes chooseAt takes.
std::vector<std::string> VirtualStatusBar::titles() const {
    std::vector<std::string> out;
    if (const ItemState* s = item())
        for (const StatusMenuItem& m : s->menu) out.push_back(m.separator ? "-" : m.title);
    return out;
}

bool VirtualStatusBar::chooseAt(std::size_t index) {
    const ItemState* s = item();
    if (!s || index >= s->menu.size()) return false;
    // A copy: the action may replace the menu it was chosen from.
    StatusMenuItem chosen = s->menu[index];
    // Separators, disabled entries and entries without an action are refused here, which covers
    // choose as well.
    if (chosen.separator || !chosen.enabled || !chosen.action) return false;
    chosen.action();
    return true;
}

std::vector<const VirtualStatusBar::ItemState*> VirtualStatusBar::items() const {
    std::vector<const ItemState*> out;
    for (const auto& state : items_)
        if (!state->removed) out.push_back(state.get());
    return out;
}

// Items sharing the tooltip but lacking a click action are passed over, and the first one with an
// action is clicked. Visibility is not consulted.
bool VirtualStatusBar::click(const std::string& toolTip) {
    for (const auto& state : items_)
        if (!state->removed && state->toolTip == toolTip && state->click) {
            auto action = state->click;   // the action may remove the item
            action();
            return true;
        }
    return false;
}

// Looks only in the first remaining item's menu, and skips separators even if their title matches.
bool VirtualStatusBar::choose(const std::string& title) {
    const ItemState* s = item();
    if (!s) return false;
    for (std::size_t i = 0; i < s->menu.size(); ++i)
        if (!s->menu[i].separator && s->menu[i].title == title) return chooseAt(i);
    return false;
}

} // namespace varnok::platform
