/*
 * Builds fixed sets of strokes placed around the centre of a given area. Both functions write
 * positions as offsets from the centre with y downwards, and a local helper turns them into
 * document coordinates. Colours come from the caller's list through colorAt, and make fills in the
 * common stroke fields.
 */
#include "present/DrawSamples.h"

#include "present/DrawGeometry.h"

#include <cmath>

namespace varnok::DrawSamples {

namespace {

std::uint32_t colorAt(const std::vector<std::uint32_t>& colors, std::size_t i) {
    if (colors.empty()) return 0xE53935;
    // A short list repeats its last colour: with two colours, index 3 gives the second.
    return colors[std::min(i, colors.size() - 1)];
}

DrawStroke make(DrawTool tool, std::uint32_t color, double width, std::vector<DrawPoint> points, TimePoint created) {
    DrawStroke s;
    s.tool = tool;
    s.color = color;
    s.width = width;
    s.points = std::move(points);
    s.created = created;
    return s;
}

} // namespace

// The pictures' coordinates are top-left ones around the center; the document's y grows upwards.
std::vector<DrawStroke> overlay(const PresentSettings::Draw& draw, double width, double height, TimePoint created) {
    const double cx = width / 2, cy = height / 2;
    // Subtracting from the height flips y. At height 800, dy = -120 gives 800 - 280 = 520, which
    // is above the centre at 400.
    auto at = [&](double dx, double dy) { return DrawPoint{cx + dx, height - (cy + dy)}; };
    std::vector<DrawPoint> wave;
    // 25 samples run from 300 to 60 left of the centre; the sine goes from 0 to 8 radians, a
    // little over one full wave.
    for (int i = 0; i <= 24; ++i) wave.push_back(at(-300 + 10 * i, -120 + 30 * std::sin(i / 3.0)));
    const auto& c = draw.colors;
    const double w = draw.width;
    return {
        make(DrawTool::pen, colorAt(c, 0), w, std::move(wave), created),
        make(DrawTool::rect, colorAt(c, 1), w, {at(-280, -20), at(-80, 100)}, created),
        make(DrawTool::arrow, colorAt(c, 2), w, {at(-40, 120), at(160, -20)}, created),
        make(DrawTool::ellipse, colorAt(c, 3), w, {at(180, -60), at(340, 80)}, created),
        make(DrawTool::highlighter, colorAt(c, 1), DrawGeometry::highlighterWidth(w), {at(-320, -60), at(20, -60)},
             created),
    };
}

std::vector<DrawStroke> board(const std::vector<std::uint32_t>& colors, double baseWidth, double width,
                              double height, TimePoint created) {
    const double cx = width / 2, cy = height / 2;
    auto at = [&](double dx, double dy) { return DrawPoint{cx + dx, height - (cy + dy)}; };
    std::vector<DrawStroke> out;
    for (int i = 0; i < 5; ++i) {
        // Thirteen samples along a line that falls 20 points from left to right, as a hand draws it.
        std::vector<DrawPoint> pts;
        // Lines start 70 apart. The first falls from 160 to 140 above the centre, the fifth from
        // 120 to 140 below it.
        const DrawPoint a = at(-250, -160 + 70 * i), b = at(250, -140 + 70 * i);
        for (int k = 0; k <= 12; ++k) pts.push_back({a.x + (b.x - a.x) * k / 12, a.y + (b.y - a.y) * k / 12});
        out.push_back(make(DrawTool::pen, colorAt(colors, static_cast<std::size_t>(i)), baseWidth, std::move(pts), created));
    }
    return out;
}

} // namespace varnok::DrawSamples
