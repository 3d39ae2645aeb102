/*
 * Builds the list of masks a picker offers and the text for each one.
 */
#include "look/ModifierCombos.h"

#include "base/L10n.h"
#include "settings/KeyCombo.h"

#include <algorithm>

namespace varnok::ModifierCombos {

std::vector<std::uint32_t> options(const std::map<std::uint32_t, int>& counts) {
    // The fixed combinations are listed even without a count; the map can only add to them.
    std::vector<std::uint32_t> out(all.begin(), all.end());
    // The map's keys come in ascending order already.
    for (const auto& [mask, count] : counts)
        if (std::find(all.begin(), all.end(), mask) == all.end()) out.push_back(mask);
    return out;
}

std::string label(std::uint32_t mask) {
    // The key is 0 because only the modifiers are read.
    const std::string symbols = KeyCombo{0, mask}.modifierText();
    return symbols.empty() ? L("なし") : symbols;
}

} // namespace varnok::ModifierCombos
