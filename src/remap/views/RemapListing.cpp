#include "remap/views/RemapListing.h"

#include "app/AppModel.h"
#include "base/L10n.h"
#include "base/Text.h"

#include <algorithm>
#include <set>

namespace varnok::RemapListing {

namespace {

std::vector<RemapRule> matchingSorted(const AppModel& model, std::vector<RemapRule> rules) {
    std::erase_if(rules, [&model](const RemapRule& r) { return !model.matchesSearch(r); });
    std::vector<std::pair<std::string, RemapRule>> keyed;
    keyed.reserve(rules.size());
    for (RemapRule& r : rules) keyed.emplace_back(r.fromText(), std::move(r));
    const std::string& locale = Localization::current().locale;
    std::stable_sort(keyed.begin(), keyed.end(), [&locale](const auto& a, const auto& b) {
        return compareLocalizedStandard(a.first, b.first, locale) < 0;
    });
    std::vector<RemapRule> out;
    out.reserve(keyed.size());
    for (auto& [text, r] : keyed) out.push_back(std::move(r));
    return out;
}

std::string levels(const RemapRow& row) {
    return std::to_string(row.rules.front().target.amount) + "〜" + std::to_string(row.rules.back().target.amount);
}

} // namespace

std::vector<RemapRule> flat(const AppModel& model, const RemapGroup& group, std::optional<RemapSection> section) {
    return matchingSorted(model, model.rulesIn(group, section));
}

std::vector<Part> parts(const AppModel& model, const RemapGroup& group, std::optional<RemapSection> section) {
    if (group.kind != RemapGroup::Kind::all) return {};
    std::vector<Part> out;
    for (const RemapGroup& g : model.remapGroups(section)) {
        if (g.kind == RemapGroup::Kind::all) continue;
        auto rules = matchingSorted(model, model.rulesIn(g, section));
        if (rules.empty()) continue;
        const std::size_t n = rules.size();
        out.push_back({g, RemapRow::rows(rules), n});
    }
    if (out.size() < 2) out.clear();
    return out;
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
