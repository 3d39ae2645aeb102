#pragma once
// The sixteen combinations of ⌃ ⌥ ⇧ ⌘ as modifier masks, in the order the pickers show them.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varnok::ModifierCombos {

inline constexpr std::array<std::uint32_t, 16> all{
    0x0,   0x100, 0x800,  0x1000, 0x200,  0x900,  0x1100, 0x300,
    0x1800, 0xA00, 0x1200, 0xB00, 0x1900, 0x1300, 0x1A00, 0x1B00,
};

// all, then every mask of the map that is not among them (with fn, say) in ascending order.
std::vector<std::uint32_t> options(const std::map<std::uint32_t, int>& counts);
// A mask as the pickers name it: its symbols in the order fn ⌃ ⌥ ⇧ ⌘, "なし" for no modifier.
std::string label(std::uint32_t mask);

} // namespace varnok::ModifierCombos
