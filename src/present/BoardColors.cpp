/*
 * Swaps pen colours too close to the board's own for white or dark grey, judged by weighted
 * brightness; the count and order of the colours stay the same.
 */
#include "present/BoardColors.h"

namespace varnok::BoardColors {

double luminance(std::uint32_t rgb) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

std::vector<std::uint32_t> adapt(const std::vector<std::uint32_t>& colors, bool darkBoard) {
    std::vector<std::uint32_t> out;
    out.reserve(colors.size());
    for (std::uint32_t c : colors) {
        const double l = luminance(c);
        // Pure blue has a luminance of 0.0722, so it too turns white.
        if (darkBoard && l < 0.1)
            out.push_back(0xFFFFFF);
        else if (!darkBoard && l > 0.9)
            out.push_back(0x111111);
        else
            out.push_back(c);
    }
    return out;
}

} // namespace varnok::BoardColors
