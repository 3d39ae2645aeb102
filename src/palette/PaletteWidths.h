#pragma once
// The palette panel's widths: the list alone, or the list, a one-point rule and the detail column.

namespace varnok::PaletteWidths {

inline constexpr int list = 340;
inline constexpr int detail = 300;

constexpr int width(bool withDetail) { return withDetail ? list + 1 + detail : list; }

} // namespace varnok::PaletteWidths
