/*
 * Selects, sorts and words the rules for the list pages, and writes switching and deletion back to
 * the model. flat() and parts() share one path: matching() collects pointers to the fitting rules,
 * sorted() orders them and only then copies. The results are therefore independent of the model,
 * and setEnabled() and remove() find the originals again by id.
 */
#include "remap/views/RemapListing.h"

#include "remap/RulesModel.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "remap/views/RuleTexts.h"

#include <algorithm>
#include <set>

namespace varnok::RemapListing {

namespace {

// The model's rules of the group and section that match the search; copied only once sorted.
std::vector<const RemapRule*> matching(const RuleTexts& texts, const RemapGroup& group,
                                       std::optional<RemapSection> section, const std::string& query) {
    // The pointers lead into the model's own list, so they hold only until that list changes;
    // callers copy the rules before returning.
    std::vector<const RemapRule*> out;
    for (const RemapRule& r : texts.model().rules.get())
        if (RulesModel::isIn(r, group, section) && texts.matches(r, query)) out.push_back(&r);
    return out;
}

// Each key is looked up once and kept by address, so texts must leave earlier keys in place while
// later ones are fetched.
std::vector<RemapRule> sorted(const RuleTexts& texts, const std::vector<const RemapRule*>& rules) {
    std::vector<std::pair<const std::string*, const RemapRule*>> keyed;
    keyed.reserve(rules.size());
    for (const RemapRule* r : rules) keyed.emplace_back(&texts.sortKey(*r), r);
    // Stable, so rules with equal keys stay in the model's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<RemapRule> out;
    out.reserve(keyed.size());
    for (const auto& [key, r] : keyed) out.push_back(*r);
    return out;
}

// Takes the ends of the range from the first and last rule: amounts 1 to 6 give "1〜6". The row
// must not be empty, and its rules must be in order of level.
std::string levels(const RemapRow& row) {
    return std::to_string(row.rules.front().target.amount) + "〜" + std::to_string(row.rules.back().target.amount);
}

} // namespace

std::vector<RemapRule> flat(const RuleTexts& texts, const RemapGroup& group, std::optional<RemapSection> section) {
    return sorted(texts, matching(texts, group, section, texts.query()));
}

// An empty result means there is nothing to divide: the group is not the one for all rules, or
// fewer than two groups have matches.
std::vector<Part> parts(const RuleTexts& texts, const RemapGroup& group, std::optional<RemapSection> section) {
    if (group.kind != RemapGroup::Kind::all) return {};
    const std::string query = texts.query();
    // Sorted only once two groups have rules: most lists have one part, which is shown without a header.
    std::vector<std::pair<RemapGroup, std::vector<const RemapRule*>>> found;
    for (const RemapGroup& g : texts.model().remapGroups(section)) {
        // The group of all rules would repeat what the other parts hold.
        if (g.kind == RemapGroup::Kind::all) continue;
        auto rules = matching(texts, g, section, query);
        if (!rules.empty()) found.emplace_back(g, std::move(rules));
    }
    if (found.size() < 2) return {};
    std::vector<Part> out;
    // The count is of rules, not rows: six heading rules joined into one row still count as 6.
    for (auto& [g, rules] : found) out.push_back({g, RemapRow::rows(sorted(texts, rules)), rules.size()});
    return out;
}

// The RuleTexts lives for this call only, which is enough because the result holds copies.
std::vector<RemapRule> flat(const RulesModel& model, const RemapGroup& group, std::optional<RemapSection> section) {
    return flat(RuleTexts(model), group, section);
}

std::vector<Part> parts(const RulesModel& model, const RemapGroup& group, std::optional<RemapSection> section) {
    return parts(RuleTexts(model), group, section);
}

// The chosen group may be absent from this section. The fallback is only returned, not stored, so
// the choice applies again once the group is there.
RemapGroup shownGroup(const RulesModel& model, std::optional<RemapSection> section) {
    const RemapGroup chosen = model.remapGroup.get();
    const auto groups = model.remapGroups(section);
    return std::find(groups.begin(), groups.end(), chosen) != groups.end() ? chosen : RemapGroup::all();
}

bool showsGroups(const RulesModel& model, RemapSection section) {
    if (section == RemapSection::shortcut) return true;
    for (const RemapGroup& g : model.remapGroups(section))
        if (g.kind == RemapGroup::Kind::app || g.kind == RemapGroup::Kind::other) return true;
    return false;
}

// For a joined row the first rule's modifiers stand for all, and the numbers come from the
// targets' amounts. Sided modifiers get a "＋" before the range; without modifiers only the range
// remains.
std::string fromText(const RemapRow& row) {
    if (row.kind == RemapRow::Kind::one) return row.rules.front().fromText();
    const RemapRule& first = row.rules.front();
    std::string mods;
    if (first.requiredMods != 0)
        mods = first.anySide ? SideMod::plainText(first.requiredMods) : SideMod::text(first.requiredMods) + "＋";
    return mods + levels(row);
}

std::string toText(const RemapRow& row) {
    if (row.kind == RemapRow::Kind::one) return row.rules.front().toText();
    return L("Markdown の見出し（%@〜%@）", std::to_string(row.rules.front().target.amount),
             std::to_string(row.rules.back().target.amount));
}

// The given rules serve only for their ids, so other fields keep the model's present values and
// rules no longer there are ignored. The whole list is set once, after all changes.
void setEnabled(RulesModel& model, const std::vector<RemapRule>& rules, bool enabled) {
    std::set<Uuid> ids;
    for (const RemapRule& r : rules) ids.insert(r.id);
    auto all = model.rules.get();
    for (RemapRule& r : all)
        if (ids.contains(r.id)) r.enabled = enabled;
    model.rules.set(all);
}

// Ids without a match in the model are ignored here as well.
void remove(RulesModel& model, const std::vector<RemapRule>& rules) {
    std::set<Uuid> ids;
    for (const RemapRule& r : rules) ids.insert(r.id);
    auto all = model.rules.get();
    std::erase_if(all, [&ids](const RemapRule& r) { return ids.contains(r.id); });
    model.rules.set(all);
}

std::string deleteTitle(std::size_t count) {
    if (count < 2) return L("この割り当てを削除しますか？");
    return L("%@件の割り当てを削除しますか？", std::to_string(count));
}

std::string emptyMessage(const std::string& search, std::optional<RemapSection> section) {
    // Without a section this is false, so the general wording is used.
    const bool swap = section == RemapSection::swap;
    if (!search.empty()) return L("「%@」に当たる%@はありません", search, swap ? L("入れ替え") : L("割り当て"));
    return swap ? L("このアプリの入れ替えはありません") : L("このアプリの割り当てはありません");
}

} // namespace varnok::RemapListing
