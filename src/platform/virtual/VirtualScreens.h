#pragma once
// One 1440×900 display by default; tests add or replace displays.

#include "platform/Screens.h"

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
        return mainIndex < list.size() ? list[mainIndex] : list.front();
    }

    std::vector<Display> list;
    std::size_t mainIndex = 0;
};

} // namespace varnok::platform
