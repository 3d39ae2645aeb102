#include "remap/views/RemapListing.h"

#include "app/AppModel.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "remap/views/RuleTexts.h"

#include <algorithm>
#include <set>

namespace varnok::RemapListing {

namespace {

std::vector<RemapRule> matchingSorted(const RuleTexts& texts, std::vector<RemapRule> rules) {
    const std::string query = texts.query();
    std::vector<std::pair<const std::string*, RemapRule*>> keyed;
    keyed.reserve(rules.size());
    for (RemapRule& r : rules)
        if (texts.matches(r, query)) keyed.emplace_back(&texts.sortKey(r), &r);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<RemapRule> out;
    out.reserve(keyed.size());
    for (auto& [key, r] : keyed) out.push_back(std::move(*r));
    return out;
}

std::string levels(const RemapRow& row) {
    return std::to_string(row.rules.front().target.amount) + "〜" + std::to_string(row.rules.back().target.amount);
}

} // namespace

std::vector<RemapRule> flat(const RuleTexts& texts, const RemapGroup& group, std::optional<RemapSection> section) {
    return matchingSorted(texts, texts.model().rulesIn(group, section));
}

std::vector<Part> parts(const RuleTexts& texts, const RemapGroup& group, std::optional<RemapSection> section) {
    if (group.kind != RemapGroup::Kind::all) return {};
    std::vector<Part> out;
    for (const RemapGroup& g : texts.model().remapGroups(section)) {
        if (g.kind == RemapGroup::Kind::all) continue;
        auto rules = matchingSorted(texts, texts.model().rulesIn(g, section));
        if (rules.empty()) continue;
        const std::size_t n = rules.size();
        out.push_back({g, RemapRow::rows(rules), n});
    }
    if (out.size() < 2) out.clear();
    return out;
}

std::vector<RemapRule> flat(const AppModel& model, const RemapGroup& group, std::optional<RemapSection> section) {
    return flat(RuleTexts(model), group, section);
}

std::vector<Part> parts(const AppModel& model, const RemapGroup& group, std::optional<RemapSection> section) {
    return parts(RuleTexts(model), group, section);
}

RemapGroup shownGroup(const AppModel& model, std::optional<RemapSection> section) {
    const RemapGroup chosen = model.remapGroup.get();
    const auto groups = model.remapGroups(section);
    return std::find(groups.begin(), groups.end(), chosen) != groups.end() ? chosen : RemapGroup::all();
}

bool showsGroups(const AppModel& model, RemapSection section) {
    if (section == RemapSection::shortcut) return true;
    for (const RemapGroup& g : model.remapGroups(section))
        if (g.kind == RemapGroup::Kind::app || g.kind == RemapGroup::Kind::other) return true;
    return false;
}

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

void setEnabled(AppModel& model, const std::vector<RemapRule>& rules, bool enabled) {
    std::set<Uuid> ids;
    for (const RemapRule& r : rules) ids.insert(r.id);
    auto all = model.rules.get();
    for (RemapRule& r : all)
        if (ids.contains(r.id)) r.enabled = enabled;
    model.rules.set(all);
}

void remove(AppModel& model, const std::vector<RemapRule>& rules) {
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
    const bool swap = section == RemapSection::swap;
    if (!search.empty()) return L("「%@」に当たる%@はありません", search, swap ? L("入れ替え") : L("割り当て"));
    return swap ? L("このアプリの入れ替えはありません") : L("このアプリの割り当てはありません");
}

} // namespace varnok::RemapListing
