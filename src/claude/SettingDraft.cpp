/*
 * Turns a checked draft into what the user reads about it and into the lists its adoption would
 * give. Wording a rule, naming the areas touched and summing up the contents all read the draft's
 * own rules, palettes, entries and names. Merging works on lists passed in by value and returns
 * new ones, so neither the draft nor the caller's settings change here.
 */
#include "claude/SettingDraft.h"

#include "base/L10n.h"
#include "base/Text.h"

#include <algorithm>

namespace varnok {

std::string SettingDraft::sentence(const RemapRule& rule) const {
    // One look-up for every name: the draft's own, then the live tables', else "（なし）".
    const TargetNames& live = TargetNames::current();
    auto through = [this](const TargetNames::Lookup& then) {
        // Captures the live look-up by value because the parameter is gone once the outer lambda
        // returns; an empty look-up counts as finding no name.
        return [this, then](const Uuid& id) -> std::optional<std::string> {
            if (auto it = names.find(id); it != names.end()) return it->second;
            if (then) return then(id);
            return std::nullopt;
        };
    };
    return rule.sentence(TargetNames{through(live.palette), through(live.macro)});
}

std::vector<DraftArea> SettingDraft::areas() const {
    const bool swap = std::any_of(rules.begin(), rules.end(), [](const RemapRule& r) { return r.section() == RemapSection::swap; });
    const bool shortcut =
        std::any_of(rules.begin(), rules.end(), [](const RemapRule& r) { return r.section() == RemapSection::shortcut; });
    std::vector<DraftArea> out;
    if (swap) out.push_back(DraftArea::swap);
    if (!entries.empty()) out.push_back(DraftArea::launcher);
    if (shortcut) out.push_back(DraftArea::remap);
    if (!palettes.empty()) out.push_back(DraftArea::palette);
    // A draft without content names every area, so callers don't get an empty list for it.
    if (out.empty()) {
        const auto all = allCases<DraftArea>();
        out.assign(all.begin(), all.end());
    }
    return out;
}

std::string SettingDraft::summary() const {
    const auto swaps = static_cast<std::size_t>(
        std::count_if(rules.begin(), rules.end(), [](const RemapRule& r) { return r.section() == RemapSection::swap; }));
    std::vector<std::string> parts;
    if (swaps > 0) parts.push_back(L("入れ替え %@件", std::to_string(swaps)));
    if (!entries.empty()) parts.push_back(L("ランチャー %@件", std::to_string(entries.size())));
    // Every rule that is not a swap counts here: 5 rules with 2 swaps give 3. The subtraction
    // cannot wrap, since swaps counts a subset of the rules.
    if (rules.size() > swaps) parts.push_back(L("割り当て %@件", std::to_string(rules.size() - swaps)));
    if (!palettes.empty()) parts.push_back(L("パレット %@件", std::to_string(palettes.size())));
    if (parts.empty()) return url.filename().string();
    return joined(parts, "・");
}

namespace {

// Replaces in place, so an item with a known id keeps its position; a new id goes to the end.
template <class T>
void putById(std::vector<T>& list, T item) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& x) { return x.id == item.id; });
    if (it != list.end()) {
        *it = std::move(item);
    } else {
        list.push_back(std::move(item));
    }
}

} // namespace

SettingDraft::Lists SettingDraft::applied(std::vector<RemapRule> currentRules, std::vector<KeyPalette> currentPalettes,
                                          std::vector<LaunchEntry> currentEntries) const {
    Lists out{std::move(currentRules), std::move(currentPalettes), std::move(currentEntries)};
    for (const PaletteChange& change : palettes) {
        auto found = std::find_if(out.palettes.begin(), out.palettes.end(),
                                  [&](const KeyPalette& p) { return p.id == change.palette.id; });
        // Changes apply in draft order, each seeing the earlier ones. An append whose palette is
        // absent adds its palette whole.
        if (found == out.palettes.end()) {
            out.palettes.push_back(change.palette);
        } else if (change.mode == PaletteChange::Mode::append) {
            // Only items are added, repeats included: 4 items and 2 appended make 6. The current
            // palette's other fields stay.
            found->items.insert(found->items.end(), change.palette.items.begin(), change.palette.items.end());
        } else {
            // A new palette whose id is there already (twice in one draft, or arrived from another
            // Mac since the check) takes its place, so that no two palettes share an id.
            *found = change.palette;
        }
    }
    for (const RemapRule& rule : rules) putById(out.rules, rule);
    for (const LaunchEntry& entry : entries) putById(out.entries, entry);
    return out;
}

} // namespace varnok
