#pragma once
// The pure operations on the macro list that the macro page and its sheets share: the search into
// group sections, the group names, renaming and reordering groups, and a name as the list shows it.
// A group is only the free text of its macros; the groups come in the order they first appear.

#include "macro/Macro.h"
#include "macro/MacroSeries.h"

#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace MacroLibrary {

// Points into the list it was made from, so it lives no longer than that list's value: a search
// runs on every keystroke, and copies of whole macros would cost it most of its time.
struct Section {
    std::string group;            // empty: the macros without a group, always last
    std::vector<const Macro*> macros;
    bool operator==(const Section&) const = default;
};

// The query's words, cut at every Unicode White_Space character; empty pieces dropped.
std::vector<std::string> terms(std::string_view query);
// The macros that hold every word (in their name, group or any step's summary, nested steps too),
// letter case aside, by group.
std::vector<Section> sections(const MacroSeries& macros, std::string_view query);
std::vector<Section> sections(const std::vector<Macro>& macros, std::string_view query);
std::vector<Section> sections(MacroSeries&& macros, std::string_view query) = delete;
std::vector<std::string> groups(const MacroSeries& macros);
std::vector<Macro> renamingGroup(const MacroSeries& macros, const std::string& from, std::string_view to);
// The groups in the order's order, then the groups it leaves out (as they were), then the macros
// without a group. A name given twice counts where it first stands.
std::vector<Macro> reorderingGroups(const MacroSeries& macros, const std::vector<std::string>& order);
// "★ - 朝" shows as "★ 朝": a marker of symbols before " - " loses the hyphen.
std::string listName(const std::string& name);

} // namespace MacroLibrary

} // namespace varnok
