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

// The search of one list as the query is typed: each macro's folded texts are kept from one search
// to the next and made again only when that macro changed, and a query that can only narrow the
// last one (each of its words holds one of the last query's) looks only at the last hits. Chooses
// exactly the macros sections() does.
class Search {
public:
    // For each macro of the list, in its order: whether it holds every word of the query.
    const std::vector<char>& hits(const MacroSeries& macros, std::string_view query);
    // Macros whose texts were made, counted over the object's life.
    std::size_t textsMade() const { return made_; }

private:
    struct Texts {
        bool head = false, steps = false;
        std::string name, group, summaries;   // summaries: one a line
    };
    // Keeps the texts of the macros that did not change; false when any did.
    bool follow(const MacroSeries& macros);
    bool holds(std::size_t index, const std::string& word);

    MacroSeries kept_;   // holds the chunks the texts were made from
    std::vector<Texts> texts_;
    std::vector<std::string> words_;
    std::vector<char> hits_;
    bool searched_ = false;
    std::size_t made_ = 0;
};
std::vector<Macro> renamingGroup(const MacroSeries& macros, const std::string& from, std::string_view to);
// The groups in the order's order, then the groups it leaves out (as they were), then the macros
// without a group. A name given twice counts where it first stands.
std::vector<Macro> reorderingGroups(const MacroSeries& macros, const std::vector<std::string>& order);
// "★ - 朝" shows as "★ 朝": a marker of symbols before " - " loses the hyphen.
std::string listName(const std::string& name);

} // namespace MacroLibrary

} // namespace varnok
