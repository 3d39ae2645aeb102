/*
 * Translates between side-specific modifier bits and KeyCombo masks, and sorts a rule list into
 * what a keyboard picture shows. contents converts each rule's modifiers once, counts the drawable
 * rules per combination, settles on a combination and then files its rules by key. Nothing is kept
 * between calls.
 */
#include "remap/RemapKeyboardMath.h"

#include "base/L10n.h"
#include "settings/KeyCombo.h"

namespace varnok::RemapKeyboardMath {

std::string label(std::uint32_t mask) {
    std::string text = KeyCombo{0, mask}.modifierText();
    return text.empty() ? L("なし") : text;
}

// Left and right ⌃ plus left ⇧ give control and shift. The side is lost: right ⌃ sent through
// carbon and back through sideMods comes out as left ⌃.
std::optional<std::uint32_t> carbon(std::uint64_t m) {
    if (m & SideMod::layers) return std::nullopt;
    std::uint32_t mask = 0;
    if (m & (SideMod::lctrl | SideMod::rctrl)) mask |= KeyCombo::control;
    if (m & (SideMod::lopt | SideMod::ropt)) mask |= KeyCombo::option;
    if (m & (SideMod::lshift | SideMod::rshift)) mask |= KeyCombo::shift;
    if (m & (SideMod::lcmd | SideMod::rcmd)) mask |= KeyCombo::command;
    if (m & SideMod::fn) mask |= KeyCombo::fn;
    return mask;
}

std::uint64_t sideMods(std::uint32_t mask) {
    std::uint64_t m = 0;
    if (mask & KeyCombo::control) m |= SideMod::lctrl;
    if (mask & KeyCombo::option) m |= SideMod::lopt;
    if (mask & KeyCombo::shift) m |= SideMod::lshift;
    if (mask & KeyCombo::command) m |= SideMod::lcmd;
    if (mask & KeyCombo::fn) m |= SideMod::fn;
    return m;
}

// contents makes the same test inline on its stored masks; a change here has to be made there too.
bool onMap(const RemapRule& rule, const std::set<std::uint32_t>& drawn) {
    return carbon(rule.requiredMods).has_value() && drawn.contains(rule.fromCode);
}

Contents contents(const std::vector<RemapRule>& list, const std::set<std::uint32_t>& drawn,
                  std::optional<std::uint32_t> chosen) {
    Contents c;
    // Runs parallel to list, one entry per rule, so the last loop need not convert again.
    std::vector<std::optional<std::uint32_t>> masks;
    masks.reserve(list.size());
    for (const RemapRule& r : list) {
        const auto mask = carbon(r.requiredMods);
        masks.push_back(mask);
        if (mask && drawn.contains(r.fromCode)) ++c.counts[*mask];
        else c.offMap.push_back(r);
    }
    // A chosen combination is kept even when no rule uses it; byKey is then empty.
    if (chosen) {
        c.shown = *chosen;
    } else if (!c.counts.empty()) {
        // The largest count; on a tie the smaller mask, which the map's order gives first.
        int best = -1;
        for (const auto& [mask, n] : c.counts)
            if (n > best) {
                best = n;
                c.shown = mask;
            }
    }
    // Only the combination is compared, so a rule on a key that is not drawn can be in byKey as
    // well as in offMap. A rule with a layer has no mask and never matches.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (masks[i] == c.shown) c.byKey[list[i].fromCode].push_back(list[i]);
    return c;
}

} // namespace varnok::RemapKeyboardMath
