/*
 * Holds a list of displays that tests edit directly, and tells observers about edits only when
 * changed is called. Reads return copies of the current list, so an edit shows at once even before
 * that call.
 */
#pragma once
// One 1440×900 display by default; tests add or replace displays.

#include "platform/Screens.h"

#include <map>

namespace varnok::platform {

class VirtualScreens final : public Screens {
public:
    VirtualScreens() {
        Display d;
        d.id = 1;
        d.name = "Built-in Display";
        d.frame = {0, 0, 1440, 900};
        d.visibleFrame = {0, 25, 1440, 875};
        list.push_back(d);
    }
    std::vector<Display> displays() const override { return list; }
    std::optional<Display> mainDisplay() const override {
        if (list.empty()) return std::nullopt;
        // An index past the end falls back to the first display.
        return mainIndex < list.size() ? list[mainIndex] : list.front();
    }

    std::uint64_t observeChanges(std::function<void()> observer) override {
        observers_[next_] = std::move(observer);
        return next_++;
    }
    void removeObserver(std::uint64_t id) override { observers_.erase(id); }
    // Tests call it after changing the list, as the system would.
    void changed() {
        // Iterates over a copy so that observers may add or remove others while running. The
        // lookup skips one removed earlier in the round; one added waits for the next.
        auto observers = observers_;
        for (auto& [id, fn] : observers)
            if (observers_.count(id)) fn();
    }

    std::vector<Display> list;
    std::size_t mainIndex = 0;

private:
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t next_ = 1;
};

} // namespace varnok::platform
