/*
 * Turns packed 0xRRGGBB numbers into Qt colours through hexColor, and packs a colour back by
 * scaling each channel to a byte.
 */
#include "present/views/DrawColors.h"

#include "look/Theme.h"

#include <algorithm>
#include <cmath>

namespace varnok::DrawColors {

QColor rgb(std::uint32_t hex, double alpha) { return hexColor(hex, alpha); }

std::optional<std::uint32_t> rgbValue(const std::optional<QColor>& color) {
    if (!color || !color->isValid()) return std::nullopt;
    const QColor c = color->toRgb();
    if (!c.isValid()) return std::nullopt;
    // A channel of 0.5 gives 127.5 and becomes 128.
    auto channel = [](float f) {
        return static_cast<std::uint32_t>(std::clamp(std::round(static_cast<double>(f) * 255.0), 0.0, 255.0));
    };
    return channel(c.redF()) << 16 | channel(c.greenF()) << 8 | channel(c.blueF());
}

} // namespace varnok::DrawColors
