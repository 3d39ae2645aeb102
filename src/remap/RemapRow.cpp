/*
 * Turns a flat rule list into display rows, folding matching heading rules into one. rows first
 * gathers the heading rules in buckets by runKey, then walks the list again and emits either a
 * single rule or, at the first member's place, the whole bucket.
 */
#include "remap/RemapRow.h"

#include <algorithm>
#include <set>
#include <string>

namespace varnok {

// Codes 22 and 23 are swapped against their digits, so the level cannot be computed from the code.
const std::map<std::uint32_t, std::int64_t>& RemapRow::digitLevel() {
    static const std::map<std::uint32_t, std::int64_t> table{{18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 5}, {22, 6}};
    return table;
}

// Key and level must agree: code 20 with amount 3 qualifies, code 20 with amount 2 stays an
// ordinary row.
bool RemapRow::isHeadingRule(const RemapRule& r) {
    if (r.target.kind != RemapTargetKind::heading || r.trigger != RemapTrigger::press) return false;
    const auto it = digitLevel().find(r.fromCode);
    return it != digitLevel().end() && it->second == r.target.amount;
}

namespace {
// Rules of one run agree on these; the order of the applications does not matter.
std::string runKey(const RemapRule& r) {
    // Sorts a copy, so the rule keeps its own order of applications. Fields missing from the key,
    // such as enabled, do not split a run.
    std::vector<std::string> apps = r.apps;
    std::sort(apps.begin(), apps.end());
    std::string key = std::to_string(r.requiredMods) + "-" + (r.anySide ? "true" : "false") + "-" +
                      std::string(caseName(r.appScope)) + "-";
    for (std::size_t i = 0; i < apps.size(); ++i) key += (i ? "," : "") + apps[i];
    return key;
}
} // namespace

std::vector<RemapRow> RemapRow::rows(std::vector<RemapRule> rules) {
    std::map<std::string, std::vector<RemapRule>> buckets;
    // Copies rather than moves, because the second pass still reads and moves the originals.
    for (const RemapRule& r : rules)
        if (isHeadingRule(r)) buckets[runKey(r)].push_back(r);
    std::vector<RemapRow> out;
    out.reserve(rules.size());
    std::set<std::string> emitted;
    auto one = [&out](RemapRule& r) {
        RemapRow row;
        row.rules.push_back(std::move(r));
        out.push_back(std::move(row));
    };
    for (RemapRule& r : rules) {
        if (!isHeadingRule(r)) {
            one(r);
            continue;
        }
        const std::string key = runKey(r);
        auto& bucket = buckets[key];
        // A lone heading rule stays a plain row, which keeps the promise of two or more rules in a
        // headings row.
        if (bucket.size() < 2) {
            one(r);
            continue;
        }
        // Later members are skipped, since the first one brought the whole run. Level 2, another
        // rule, level 1 become two rows: levels 1 and 2, then the other rule.
        if (!emitted.insert(key).second) continue;
        std::vector<RemapRule> run = bucket;
        // Stable, so two rules of the same level keep their order in the list.
        std::stable_sort(run.begin(), run.end(),
                         [](const RemapRule& a, const RemapRule& b) { return a.target.amount < b.target.amount; });
        out.push_back({Kind::headings, std::move(run)});
    }
    return out;
}

} // namespace varnok
