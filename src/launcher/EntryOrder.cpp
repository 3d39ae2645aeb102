/*
 * Sorts launcher entries by a chosen column. ordered works on its own copy and falls back to byKey
 * when two names or actions compare equal, so byKey settles ties in the text columns as well as
 * ordering the key column.
 */
#include "launcher/EntryOrder.h"

#include "base/Text.h"

#include <algorithm>

namespace varnok::EntryOrder {

bool byKey(const LaunchEntry& a, const LaunchEntry& b) {
    // These three cases settle missing keys first, so the dereferences below find both keys set.
    if (a.key && !b.key) return true;
    if (!a.key && b.key) return false;
    if (!a.key && !b.key) return a.title < b.title;
    if (a.key->modifiers != b.key->modifiers) return a.key->modifiers > b.key->modifiers;
    const std::string ta = a.key->keyText(), tb = b.key->keyText();
    // std::string compares bytes, which for UTF-8 is code point order.
    if (ta != tb) return ta < tb;
    return count(a.tap) < count(b.tap);
}

std::vector<LaunchEntry> ordered(std::vector<LaunchEntry> entries, std::string_view column, bool ascending,
                                 std::string_view localeId) {
    auto byText = [&](auto text) {
        return [&, text](const LaunchEntry& a, const LaunchEntry& b) {
            const int c = compareLocalizedStandard(text(a), text(b), localeId);
            if (c != 0) return c < 0;
            return byKey(a, b);
        };
    };
    if (column == "app")
        std::stable_sort(entries.begin(), entries.end(), byText([](const LaunchEntry& e) { return e.title; }));
    else if (column == "action")
        std::stable_sort(entries.begin(), entries.end(), byText([](const LaunchEntry& e) { return e.actionText(); }));
    else
        std::stable_sort(entries.begin(), entries.end(), byKey);
    // Reversing after the sort turns ties round too, and puts keyless entries first in the key
    // column.
    if (!ascending) std::reverse(entries.begin(), entries.end());
    return entries;
}

} // namespace varnok::EntryOrder
