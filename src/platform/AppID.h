#pragma once
// Which application an id names. The program stores a desktop entry's file id with its suffix
// ("debian-xterm.desktop", as GIO names it); an id of the stem form ("debian-xterm", which earlier
// records and hand edits hold) names the same application. Every comparison of an application id
// with another goes through here, so that both forms meet; stored ids are never rewritten.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

namespace varnok::platform {

// The form ids are compared in: without a trailing ".desktop".
constexpr std::string_view appKey(std::string_view id) {
    constexpr std::string_view suffix = ".desktop";
    if (id.size() > suffix.size() && id.substr(id.size() - suffix.size()) == suffix) id.remove_suffix(suffix.size());
    return id;
}

constexpr bool sameApp(std::string_view a, std::string_view b) { return appKey(a) == appKey(b); }

// Whether a list of ids names the application.
template <class List>
bool listsApp(const List& ids, std::string_view id) {
    return std::any_of(ids.begin(), ids.end(), [id](const auto& listed) { return sameApp(listed, id); });
}

// A table keyed by application id: the entry of the application, whichever form its key has.
// The table is taken as it is given, so a changeable table gives a changeable entry.
template <class Table>
auto findApp(Table& table, std::string_view id) {
    if (auto exact = table.find(std::string(id)); exact != table.end()) return exact;
    return std::find_if(table.begin(), table.end(), [id](const auto& entry) { return sameApp(entry.first, id); });
}

} // namespace varnok::platform
