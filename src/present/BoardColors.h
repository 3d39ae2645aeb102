#pragma once
// Pen colours kept visible on the whiteboard: near-black turns white on a dark board, near-white
// turns dark grey on a white one.

#include <cstdint>
#include <vector>

namespace varnok::BoardColors {

// Of 0xRRGGBB, 0 to 1.
double luminance(std::uint32_t rgb);
std::vector<std::uint32_t> adapt(const std::vector<std::uint32_t>& colors, bool darkBoard);

} // namespace varnok::BoardColors
