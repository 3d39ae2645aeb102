#pragma once
// Conversions for the keyboard drawing of the remap rules and the combination pickers.

#include <cstdint>
#include <string>

namespace varnok::RemapKeyboardMath {

// A modifier mask as its symbols in the order fn ⌃ ⌥ ⇧ ⌘; "なし" for no modifier.
std::string label(std::uint32_t mask);

} // namespace varnok::RemapKeyboardMath
