#pragma once
// Conversions for the keyboard drawing of the remap rules and the combination pickers: the rules'
// side-specific modifier bits against the drawing's combinations (KeyCombo masks).

#include "remap/RemapRule.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace varnok::RemapKeyboardMath {

// A modifier mask as its symbols in the order fn ⌃ ⌥ ⇧ ⌘; "なし" for no modifier.
std::string label(std::uint32_t mask);
// Sides merged; none when a かな or 英数 layer is held, which no combination shows.
std::optional<std::uint32_t> carbon(std::uint64_t sideMods);
// Always the left side.
std::uint64_t sideMods(std::uint32_t mask);
// Whether the drawing can hold the rule: a combination for its modifiers and its key among drawn.
bool onMap(const RemapRule& rule, const std::set<std::uint32_t>& drawn);

} // namespace varnok::RemapKeyboardMath
