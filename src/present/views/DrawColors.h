#pragma once
// The drawing's 0xRRGGBB colours as Qt colours and back, in sRGB.

#include <QColor>

#include <cstdint>
#include <optional>

namespace varnok::DrawColors {

QColor rgb(std::uint32_t hex, double alpha = 1);
// Halves round away from zero; alpha is dropped; none for no colour or an invalid one.
std::optional<std::uint32_t> rgbValue(const std::optional<QColor>& color);

} // namespace varnok::DrawColors
