/*
 * Checks the drawing's pure geometry with plain numbers, without a window or an application.
 * Strokes made by a small helper go through constraints, hit tests, polylines and paths; the rest
 * covers widths, clearing plans, the toolbar's place and the board's pattern. Points here have y
 * growing upwards, so the top toolbar has the larger y. Exact results are compared with equality,
 * rounded ones with a small tolerance.
 */
#include "present/DrawGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varnok {
namespace {

using G = DrawPoint;

DrawStroke stroke(DrawTool tool, std::vector<DrawPoint> points, double width = 4) {
    DrawStroke s;
    s.tool = tool;
    s.color = 0xE53935;
    s.width = width;
    s.points = std::move(points);
    return s;
}

// The default tolerance is half a unit in the second decimal, as the expected values are written
// with two.
void expectNear(DrawPoint got, DrawPoint want, double eps = 0.005) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

TEST(DrawGeometry, ShiftConstraints) {
    // Snapping keeps the length and turns the angle to the nearest 45 degrees: (10, 1) is 10.05
    // long and goes flat, (10, 9) is 13.45 long and becomes 9.51 both ways.
    expectNear(DrawGeometry::snap45({0, 0}, {10, 1}), {10.05, 0.00});
    expectNear(DrawGeometry::snap45({0, 0}, {10, 9}), {9.51, 9.51});
    EXPECT_EQ(DrawGeometry::snap45({0, 0}, {0, 0}), (G{0, 0}));
    EXPECT_EQ(DrawGeometry::square({0, 0}, {10, 4}), (G{10, 10}));
    // The longer side wins and both signs stay: -3 and 8 become -8 and 8.
    EXPECT_EQ(DrawGeometry::square({0, 0}, {-3, 8}), (G{-8, 8}));
    EXPECT_EQ(DrawGeometry::square({0, 0}, {0, -5}), (G{5, -5}));   // no difference counts as positive
    EXPECT_EQ(DrawGeometry::shapeEnd(DrawTool::rect, {0, 0}, {10, 4}, false), (G{10, 4}));
    EXPECT_EQ(DrawGeometry::shapeEnd(DrawTool::ellipse, {0, 0}, {10, 4}, true), (G{10, 10}));
    expectNear(DrawGeometry::shapeEnd(DrawTool::arrow, {0, 0}, {10, 1}, true), {10.05, 0});
    // The pen ignores the constraint even when it is asked for.
    EXPECT_EQ(DrawGeometry::shapeEnd(DrawTool::pen, {0, 0}, {10, 4}, true), (G{10, 4}));
}

TEST(DrawGeometry, ArrowHead) {
    auto head = DrawGeometry::arrowHead({0, 0}, {100, 0}, 20);
    ASSERT_TRUE(head);
    // The barbs are 20 long at 30 degrees to the shaft: 100 - 20 × 0.866 is 82.68, and 20 × 0.5 is
    // 10.
    expectNear(head->first, {82.68, 10.00});
    expectNear(head->second, {82.68, -10.00});
    // Without length there is no direction, so there is no head.
    EXPECT_FALSE(DrawGeometry::arrowHead({5, 5}, {5, 5}, 20));
    // Width 5 gives four times itself, while width 2 gives 12 rather than 8: thin arrows keep a
    // visible head.
    EXPECT_EQ(DrawGeometry::arrowHeadSize(2), 12);
    EXPECT_EQ(DrawGeometry::arrowHeadSize(5), 20);
}

struct HitCase {
    const char* name;
    DrawStroke stroke;
    DrawPoint at;
    double radius;
    bool hit;
};

// The reach is the eraser's radius plus half the stroke's width, and the edge counts. The
// one-point pen shows it: 3 away, with radius 1 and half of width 4. A rectangle is hit on its
// outline only, a text anywhere in the box its two points span.
TEST(DrawGeometry, EraserHits) {
    const auto pen = stroke(DrawTool::pen, {{0, 0}, {100, 0}});
    const auto box = stroke(DrawTool::rect, {{0, 0}, {100, 100}});
    auto text = stroke(DrawTool::text, {{0, 50}, {80, 20}});
    text.text = "abc";
    const HitCase cases[] = {
        {"pen near", pen, {50, 3}, 5, true},
        {"pen far", pen, {50, 20}, 5, false},
        {"rect on its border", box, {100, 50}, 5, true},
        {"rect in its middle", box, {50, 50}, 5, false},
        {"text inside its box", text, {40, 35}, 0, true},
        {"text outside its box", text, {90, 35}, 0, false},
        {"text without points", stroke(DrawTool::text, {}), {0, 0}, 50, false},
        {"one-point pen", stroke(DrawTool::pen, {{10, 10}}), {13, 10}, 1, true},
        {"arrow barb", stroke(DrawTool::arrow, {{0, 0}, {100, 0}}, 5), {82.68, 10}, 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(DrawGeometry::hits(c.stroke, c.at, c.radius), c.hit) << c.name;
}

TEST(DrawGeometry, Polylines) {
    const auto hl = stroke(DrawTool::highlighter, {{0, 0}, {50, 0}, {100, 10}});
    EXPECT_EQ(DrawGeometry::polylines(hl), (std::vector<std::vector<DrawPoint>>{hl.points}));
    auto text = stroke(DrawTool::text, {{0, 0}, {10, 10}});
    // Text with points has no polylines at all, which differs from the empty list below.
    EXPECT_FALSE(DrawGeometry::polylines(text));
    // A stroke without points gives an empty list whatever the tool, text included, so the check
    // for points comes before the one for the tool.
    for (DrawTool t : allCases<DrawTool>()) {
        auto lists = DrawGeometry::polylines(stroke(t, {}));
        ASSERT_TRUE(lists) << caseName(t);
        EXPECT_TRUE(lists->empty()) << caseName(t);
    }
    auto rect = DrawGeometry::polylines(stroke(DrawTool::rect, {{10, 20}, {0, 0}}));
    // The corners are put in order first, whichever way the drag went, and the first one is
    // repeated to close the outline.
    EXPECT_EQ(*rect, (std::vector<std::vector<DrawPoint>>{{{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}}}));
    auto ring = DrawGeometry::polylines(stroke(DrawTool::ellipse, {{0, 0}, {20, 10}}));
    ASSERT_EQ(ring->size(), 1u);
    // 48 segments need 49 points, the last on top of the first. The centre is (10, 5), so the ring
    // starts at its right end, (20, 5).
    ASSERT_EQ(ring->front().size(), 49u);
    expectNear(ring->front().front(), {20, 5});
    expectNear(ring->front().back(), {20, 5});
    // An arrow without length keeps its shaft and loses the head.
    EXPECT_EQ(DrawGeometry::polylines(stroke(DrawTool::arrow, {{1, 1}, {1, 1}}))->size(), 1u);
}

TEST(DrawGeometry, Paths) {
    using Op = DrawPath::Op;
    auto dot = DrawGeometry::path(stroke(DrawTool::pen, {{5, 5}}));
    ASSERT_EQ(dot.elements.size(), 2u);
    EXPECT_EQ(dot.elements[1].op, Op::line);
    EXPECT_NEAR(dot.elements[1].point.x, 5.01, 1e-9);
    auto ellipse = DrawGeometry::path(stroke(DrawTool::ellipse, {{0, 10}, {20, 0}}));
    ASSERT_EQ(ellipse.elements.size(), 1u);
    EXPECT_EQ(ellipse.elements[0].rect, (DrawRect{0, 0, 20, 10}));
    auto arrow = DrawGeometry::path(stroke(DrawTool::arrow, {{0, 0}, {100, 0}}));
    // The shaft takes one move and one line, the head one move and two lines.
    EXPECT_EQ(arrow.count(Op::move), 2u);
    EXPECT_EQ(arrow.count(Op::line), 3u);
    EXPECT_TRUE(DrawGeometry::path(stroke(DrawTool::text, {{0, 0}, {1, 1}})).empty());
}

TEST(DrawGeometry, Widths) {
    struct Case {
        std::optional<float> pressure;
        bool enabled;
        double want;
    };
    // The factor is 1.6 times the pressure, held between 0.3 and 2. With base 4, 0.5 gives 3.2,
    // 0.1 is raised to 1.2 and 1.5 is cut to 8. Missing or zero pressure, or the setting off,
    // leaves the base width.
    const Case cases[] = {{0.5f, true, 3.2}, {0.1f, true, 1.2}, {1.0f, true, 6.4}, {2.0f, true, 8},
                          {1.5f, true, 8},   {0.5f, false, 4},  {std::nullopt, true, 4}, {0.0f, true, 4}};
    for (const auto& c : cases)
        EXPECT_NEAR(DrawGeometry::width(4, c.pressure, c.enabled), c.want, 1e-6) << c.pressure.value_or(-1);
    EXPECT_EQ(DrawGeometry::highlighterWidth(2), 14);
    EXPECT_EQ(DrawGeometry::highlighterWidth(4), 16);
}

TEST(DrawGeometry, ClearPlans) {
    // The expected list follows the order of the enum's cases, so reordering them breaks this
    // test.
    std::vector<DrawClearPlan> got;
    for (DrawAutoClear c : allCases<DrawAutoClear>()) got.push_back(DrawGeometry::clearPlan(c));
    EXPECT_EQ(got, (std::vector<DrawClearPlan>{DrawClearPlan::whenEnded(), DrawClearPlan::after(3),
                                               DrawClearPlan::after(5), DrawClearPlan::after(10),
                                               DrawClearPlan::keep()}));
    EXPECT_NE(DrawClearPlan::after(3), DrawClearPlan::after(5));
    // Reaching the limit exactly already counts as expired.
    EXPECT_TRUE(DrawGeometry::expired(0, 3.0, DrawClearPlan::after(3)));
    EXPECT_FALSE(DrawGeometry::expired(0, 2.9, DrawClearPlan::after(3)));
    EXPECT_FALSE(DrawGeometry::expired(0, 1e6, DrawClearPlan::whenEnded()));
    EXPECT_FALSE(DrawGeometry::expired(0, 1e6, DrawClearPlan::keep()));
}

TEST(DrawGeometry, ToolbarOrigin) {
    const DrawRect visible{0, 0, 1000, 800};
    // Centred along the edge and 8 points off it: (1000 - 400) / 2 is 300, and 800 - 40 - 8 is
    // 752.
    EXPECT_EQ(DrawGeometry::toolbarOrigin(ToolbarPosition::top, {400, 40}, visible), (G{300, 752}));
    EXPECT_EQ(DrawGeometry::toolbarOrigin(ToolbarPosition::bottom, {400, 40}, visible), (G{300, 8}));
    EXPECT_EQ(DrawGeometry::toolbarOrigin(ToolbarPosition::left, {46, 600}, visible), (G{8, 100}));
    EXPECT_EQ(DrawGeometry::toolbarOrigin(ToolbarPosition::right, {46, 600}, visible), (G{946, 100}));
    // Halves round away from zero.
    EXPECT_EQ(DrawGeometry::toolbarOrigin(ToolbarPosition::top, {401, 40}, visible), (G{300, 752}));
    // Here the half is 300.5, which rounding to even would turn into 300; the 299.5 above gives
    // 300 either way.
    EXPECT_EQ(DrawGeometry::toolbarOrigin(ToolbarPosition::top, {399, 40}, visible), (G{301, 752}));
}

TEST(DrawGeometry, PatternPath) {
    using Op = DrawPath::Op;
    // Lines stand 40 apart and none lies on the edge: four upright ones at 40 to 160 and two flat
    // ones at 40 and 80.
    EXPECT_EQ(DrawGeometry::patternPath(BoardPattern::grid, {200, 120})->count(Op::move), 6u);
    EXPECT_EQ(DrawGeometry::patternPath(BoardPattern::lines, {200, 120})->count(Op::move), 2u);
    EXPECT_FALSE(DrawGeometry::patternPath(BoardPattern::plain, {200, 120}));
    // Too small for a line gives an empty path, while the plain pattern gives no path at all.
    EXPECT_TRUE(DrawGeometry::patternPath(BoardPattern::grid, {40, 40})->empty());
    auto lines = *DrawGeometry::patternPath(BoardPattern::lines, {200, 120});
    EXPECT_EQ(lines.elements[0].point, (G{0, 40}));
    EXPECT_EQ(lines.elements[1].point, (G{200, 40}));
}

} // namespace
} // namespace varnok
