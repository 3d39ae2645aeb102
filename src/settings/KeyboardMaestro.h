#pragma once
// Small pure helpers between the key model of launcher entries and that of remap rules: the
// side-specific modifier bits of a combination, whether a new rule collides with existing ones,
// and the heading level that a list of steps types.

#include "settings/AfterStep.h"
#include "platform/AppID.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnok {

namespace KMRest {

// Carbon-style bits of KeyCombo::modifiers → the left-side modifier bits of remap rules.
// fn and every other bit give nothing; right-side bits are never produced.
std::uint64_t sideMods(std::uint32_t modifiers);

// True when the candidate collides with an enabled existing rule on the same key and modifiers
// whose application scopes overlap. Works on any rule type with fromCode, requiredMods, enabled,
// appScope (an enum with a case `only`) and apps, so this layer needs no rule model.
template <class Rule>
bool clashes(const Rule& candidate, const std::vector<Rule>& existing) {
    using Scope = decltype(candidate.appScope);
    for (const Rule& rule : existing) {
        if (rule.fromCode != candidate.fromCode || rule.requiredMods != candidate.requiredMods || !rule.enabled)
            continue;
        if (rule.appScope != Scope::only || candidate.appScope != Scope::only) return true;
        for (const auto& app : rule.apps)
            if (platform::listsApp(candidate.apps, app)) return true;
    }
    return false;
}

} // namespace KMRest

namespace KMImport {

// The level 1–6 when the steps do nothing but type a Markdown heading mark: key steps of 英数 (any
// modifiers) or ⌘←, then a last text step of one to six "#" and one space. None otherwise.
std::optional<int> headingLevel(const std::vector<AfterStep>& steps);

} // namespace KMImport

} // namespace varnok
