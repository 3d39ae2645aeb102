/*
 * Appends self-test results to one observable list through items.modify and counts passes and
 * failures from it on demand, so the totals cannot drift from the entries.
 */
#include "selftest/SelfTestState.h"

#include <algorithm>

namespace varnok {

void SelfTestState::add(bool ok, std::string title, std::optional<std::string> detail) {
    items.modify([&](std::vector<Item>& list) {
        list.push_back(Item{Uuid::random(), ok, std::move(title), ok ? std::nullopt : std::move(detail)});
    });
}

void SelfTestState::addNotApplicable(std::string title) {
    // Stored as ok but not applying: failed() skips it because it is ok, and passed() has to test
    // applies to leave it out.
    items.modify([&](std::vector<Item>& list) { list.push_back(Item{Uuid::random(), true, std::move(title), {}, false}); });
}

int SelfTestState::passed() const {
    return static_cast<int>(std::count_if(items->begin(), items->end(), [](const Item& i) { return i.ok && i.applies; }));
}

int SelfTestState::failed() const {
    return static_cast<int>(std::count_if(items->begin(), items->end(), [](const Item& i) { return !i.ok; }));
}

} // namespace varnok
