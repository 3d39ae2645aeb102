#pragma once
// Conversions for the keyboard drawing of the remap rules and the combination pickers: the rules'
// side-specific modifier bits against the drawing's combinations (KeyCombo masks).

#include "remap/RemapRule.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnok::RemapKeyboardMath {

// A modifier mask as its symbols in the order fn ⌃ ⌥ ⇧ ⌘; "なし" for no modifier.
std::string label(std::uint32_t mask);
// Sides merged; none when a かな or 英数 layer is held, which no combination shows.
std::optional<std::uint32_t> carbon(std::uint64_t sideMods);
// Always the left side.
std::uint64_t sideMods(std::uint32_t mask);
// Whether the drawing can hold the rule: a combination for its modifiers and its key among drawn.
bool onMap(const RemapRule& rule, const std::set<std::uint32_t>& drawn);

// What the keyboard of the rules shows for a list (the group's rules that match the search, in the
// model's order) and the combination the user chose, if any.
struct Contents {
    std::map<std::uint32_t, int> counts;   // combination → rules drawn on a key under it
    std::vector<RemapRule> offMap;          // rules no key of the picture can hold
    std::uint32_t shown = 0x100;            // the chosen combination, else the most used (⌘ with none)
    std::map<std::uint32_t, std::vector<RemapRule>> byKey;   // key code → its rules under `shown`
};
Contents contents(const std::vector<RemapRule>& list, const std::set<std::uint32_t>& drawn,
                  std::optional<std::uint32_t> chosen);

} // namespace varnok::RemapKeyboardMath
