#pragma once
// What the rule list shows, apart from its widgets: the rules of a group and section that match the
// search, in source-text order; for the group of all rules, one part per application group (none
// below two); the texts of a row; and the list's two changes, the bulk switch and the deletion, each
// one assignment of the model's rules.

#include "remap/RemapGroup.h"
#include "remap/RemapRow.h"

#include <optional>
#include <string>
#include <vector>

namespace varnok {

class RulesModel;
class RuleTexts;

namespace RemapListing {

struct Part {
    RemapGroup group;
    std::vector<RemapRow> rows;
    std::size_t count = 0;   // the rules that matched, not the rows
};

std::vector<RemapRule> flat(const RuleTexts& texts, const RemapGroup& group, std::optional<RemapSection> section);
std::vector<Part> parts(const RuleTexts& texts, const RemapGroup& group, std::optional<RemapSection> section);
// The same over texts made for this one call.
std::vector<RemapRule> flat(const RulesModel& model, const RemapGroup& group, std::optional<RemapSection> section);
std::vector<Part> parts(const RulesModel& model, const RemapGroup& group, std::optional<RemapSection> section);

// The group a page shows: the model's when the section offers it, else all rules.
RemapGroup shownGroup(const RulesModel& model, std::optional<RemapSection> section);
// Whether a page lists the application groups: always for the remap page; on the swap page only
// when some rule is limited to or excludes applications.
bool showsGroups(const RulesModel& model, RemapSection section);

// "⌥⌘1〜6" and "Markdown の見出し（1〜6）" for a heading run; a rule's own texts otherwise.
std::string fromText(const RemapRow& row);
std::string toText(const RemapRow& row);

void setEnabled(RulesModel& model, const std::vector<RemapRule>& rules, bool enabled);
void remove(RulesModel& model, const std::vector<RemapRule>& rules);
// "この割り当てを削除しますか？" for one, "%@件の割り当てを削除しますか？" for more.
std::string deleteTitle(std::size_t count);
std::string emptyMessage(const std::string& search, std::optional<RemapSection> section);

} // namespace RemapListing

} // namespace varnok
