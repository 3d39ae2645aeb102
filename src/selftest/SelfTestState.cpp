#include "selftest/SelfTestState.h"

#include <algorithm>

namespace varnok {

void SelfTestState::add(bool ok, std::string title, std::optional<std::string> detail) {
    items.modify([&](std::vector<Item>& list) {
        list.push_back(Item{Uuid::random(), ok, std::move(title), ok ? std::nullopt : std::move(detail)});
    });
}

int SelfTestState::passed() const {
    return static_cast<int>(std::count_if(items->begin(), items->end(), [](const Item& i) { return i.ok; }));
}

} // namespace varnok
