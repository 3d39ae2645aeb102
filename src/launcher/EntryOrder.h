#pragma once
// The launcher list's order: by application name, by action or by key, ascending or reversed as a
// whole, stable. Names compare as a file manager sorts them; key texts compare by code point.

#include "settings/LaunchEntry.h"

#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace EntryOrder {

inline constexpr const char* columnKey = "launcherSortColumn";
inline constexpr const char* ascendingKey = "launcherSortAscending";
inline constexpr const char* defaultColumn = "key";

// Whether a goes before b by key: keyed entries first, larger modifiers first, then key text, fewer
// presses, and for keyless entries the title.
bool byKey(const LaunchEntry& a, const LaunchEntry& b);
// column "app", "action", or anything else for the key.
std::vector<LaunchEntry> ordered(std::vector<LaunchEntry> entries, std::string_view column, bool ascending,
                                 std::string_view localeId = {});

} // namespace EntryOrder

} // namespace varnok
