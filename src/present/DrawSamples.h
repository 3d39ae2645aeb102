#pragma once
// The sample drawings of the documentation pictures, as data: the overlay's wave, rectangle,
// arrow, ellipse and highlighter stroke, and the board's five falling lines in colours 1 to 5,
// around the center of a screen of a given size (document coordinates, y upwards).

#include "present/DrawStroke.h"
#include "present/PresentSettings.h"

#include <vector>

namespace varnok::DrawSamples {

std::vector<DrawStroke> overlay(const PresentSettings::Draw& draw, double width, double height, TimePoint created);
std::vector<DrawStroke> board(const std::vector<std::uint32_t>& colors, double baseWidth, double width,
                              double height, TimePoint created);

} // namespace varnok::DrawSamples
