/*
 * Computes shapes from stroke data without keeping state between calls. polylines is the shared
 * outline: hits measures distances to it, and path turns it into moves and lines. Three cases go
 * around it: freehand strokes are hit-tested on their own points, ellipses are drawn whole, and
 * text is a box for hits and an empty path. The remaining functions settle widths, clearing, the
 * toolbar's place and the board's ruling.
 */
#include "present/DrawGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnok {

std::size_t DrawPath::count(Op op) const {
    return static_cast<std::size_t>(std::count_if(elements.begin(), elements.end(),
                                                  [op](const Element& e) { return e.op == op; }));
}

namespace DrawGeometry {

namespace {
constexpr double pi = std::numbers::pi;
double signOf(double d) { return d < 0 ? -1 : 1; }
} // namespace

DrawPoint snap45(DrawPoint from, DrawPoint to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double d = std::hypot(dx, dy);
    if (d == 0) return to;
    const double step = pi / 4;
    // Dividing by the step, rounding and multiplying back picks the nearest direction. From (0, 0)
    // to (10, 4) the angle is about 21.8°, which rounds to 0°, so the end becomes about (10.77,
    // 0).
    const double angle = std::round(std::atan2(dy, dx) / step) * step;
    return {from.x + d * std::cos(angle), from.y + d * std::sin(angle)};
}

DrawPoint square(DrawPoint from, DrawPoint to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    // A drag of (30, -50) gives s = 50 and ends at (50, -50) from the start.
    const double s = std::max(std::abs(dx), std::abs(dy));
    return {from.x + s * signOf(dx), from.y + s * signOf(dy)};
}

DrawPoint shapeEnd(DrawTool tool, DrawPoint from, DrawPoint to, bool shift) {
    if (!shift) return to;
    switch (tool) {
    case DrawTool::rect:
    case DrawTool::ellipse: return square(from, to);
    case DrawTool::line:
    case DrawTool::arrow: return snap45(from, to);
    default: return to;
    }
}

// The floor of 12 holds up to a width of 3; beyond that the head grows with the line.
double arrowHeadSize(double width) { return std::max(4 * width, 12.0); }

std::optional<std::pair<DrawPoint, DrawPoint>> arrowHead(DrawPoint from, DrawPoint to, double size) {
    if (from == to) return std::nullopt;
    const double a = std::atan2(to.y - from.y, to.x - from.x);
    const double open = pi / 6;
    // The barbs run back from the tip, hence the subtraction. For a shaft pointing right to (100,
    // 0) and size 12 they end near (89.6, 6) and (89.6, -6).
    return std::pair{DrawPoint{to.x - size * std::cos(a - open), to.y - size * std::sin(a - open)},
                     DrawPoint{to.x - size * std::cos(a + open), to.y - size * std::sin(a + open)}};
}

DrawRect rect(DrawPoint a, DrawPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

double distance(DrawPoint p, DrawPoint a, DrawPoint b) {
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double len = vx * vx + vy * vy;
    // len is the squared length; zero would make the division below fail, so a segment of no
    // length is measured as a point.
    if (len == 0) return std::hypot(p.x - a.x, p.y - a.y);
    // t is how far along the segment the nearest point lies. Without the clamp the distance would
    // be to the endless line: for (0, 0) to (10, 0) and p = (13, 4), t is 1.3, becomes 1, and the
    // result is 5 rather than 4.
    const double t = std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / len, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

std::optional<std::vector<std::vector<DrawPoint>>> polylines(const DrawStroke& s) {
    using Lists = std::vector<std::vector<DrawPoint>>;
    if (s.points.empty()) return Lists{};
    const DrawPoint first = s.points.front(), last = s.points.back();
    const DrawRect r = rect(first, last);
    switch (s.tool) {
    case DrawTool::line: return Lists{{first, last}};
    case DrawTool::arrow: {
        Lists out{{first, last}};
        // An arrow whose ends coincide gets no head but keeps its shaft, so it can still be hit
        // and drawn.
        if (auto head = arrowHead(first, last, arrowHeadSize(s.width)))
            out.push_back({head->first, last, head->second});
        return out;
    }
    case DrawTool::rect:
        // The first corner is repeated at the end, because users of the list join neighbours only
        // and would otherwise miss the left side.
        return Lists{{{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()},
                      {r.minX(), r.minY()}}};
    case DrawTool::ellipse: {
        std::vector<DrawPoint> ring;
        ring.reserve(49);
        // 48 steps of 7.5° need 49 points; the last falls on the first again and closes the ring.
        // This approximation serves the hit test, since path adds the ellipse whole.
        for (int i = 0; i <= 48; ++i) {
            const double t = i / 48.0 * 2 * pi;
            ring.push_back({r.midX() + r.width / 2 * std::cos(t), r.midY() + r.height / 2 * std::sin(t)});
        }
        return Lists{std::move(ring)};
    }
    case DrawTool::text: return std::nullopt;
    case DrawTool::pen:
    case DrawTool::highlighter:
    case DrawTool::eraser: return Lists{s.points};
    }
    return Lists{};
}

bool hits(const DrawStroke& s, DrawPoint p, double radius) {
    // Text has no outline in polylines, so the box between its two corners, grown by radius, is
    // tested instead.
    if (s.tool == DrawTool::text) {
        if (s.points.empty()) return false;
        const DrawRect r = rect(s.points.front(), s.points.back());
        // Half-open like the platform's rectangles.
        return p.x >= r.minX() - radius && p.x < r.maxX() + radius && p.y >= r.minY() - radius &&
               p.y < r.maxY() + radius;
    }
    // Distances are taken to the centre line, so half the width is added to reach the edge of the
    // ink: radius 5 and width 10 hit up to 10 away.
    const double tolerance = radius + s.width / 2;
    if (s.tool == DrawTool::pen || s.tool == DrawTool::highlighter || s.tool == DrawTool::eraser) {
        // The freehand list is the points themselves: test without copying them.
        const auto& pts = s.points;
        // A single point forms no segment and the loop below would skip it. An empty list falls
        // through to false.
        if (pts.size() == 1) return std::hypot(p.x - pts[0].x, p.y - pts[0].y) <= tolerance;
        for (std::size_t i = 1; i < pts.size(); ++i)
            if (distance(p, pts[i - 1], pts[i]) <= tolerance) return true;
        return false;
    }
    const auto lists = polylines(s);
    if (!lists) return false;
    for (const auto& list : *lists) {
        if (list.size() == 1) {
            if (std::hypot(p.x - list[0].x, p.y - list[0].y) <= tolerance) return true;
            continue;
        }
        for (std::size_t i = 1; i < list.size(); ++i)
            if (distance(p, list[i - 1], list[i]) <= tolerance) return true;
    }
    return false;
}

DrawPath path(const DrawStroke& s) {
    DrawPath out;
    if (s.tool == DrawTool::text) return out;
    if (s.tool == DrawTool::ellipse && !s.points.empty()) {
        out.addEllipse(rect(s.points.front(), s.points.back()));
        return out;
    }
    const auto lists = polylines(s);
    if (!lists) return out;
    for (const auto& list : *lists) {
        if (list.empty()) continue;
        out.moveTo(list.front());
        if (list.size() == 1) {
            out.lineTo({list.front().x + 0.01, list.front().y});   // a dot under round caps
            continue;
        }
        for (std::size_t i = 1; i < list.size(); ++i) out.lineTo(list[i]);
    }
    return out;
}

double width(double base, std::optional<float> pressure, bool enabled) {
    // Missing, zero or negative pressure leaves the width as it is instead of shrinking it to the
    // lower limit.
    if (!enabled || !pressure || *pressure <= 0) return base;
    // For a base of 4, pressure 0.5 gives 3.2, while 0.1 would give a factor of 0.16 and is raised
    // to 0.3, so 1.2.
    return base * std::clamp(static_cast<double>(*pressure) * 1.6, 0.3, 2.0);
}

double highlighterWidth(double w) { return std::max(4 * w, 14.0); }

DrawClearPlan clearPlan(DrawAutoClear choice) {
    // seconds has no value for onEnd or for keep, so onEnd must be told apart first or it would
    // end up as keep.
    if (choice == DrawAutoClear::onEnd) return DrawClearPlan::whenEnded();
    if (auto s = seconds(choice)) return DrawClearPlan::after(*s);
    return DrawClearPlan::keep();
}

bool expired(TimePoint created, TimePoint now, const DrawClearPlan& plan) {
    // The limit is inclusive: a stroke exactly plan.seconds old has expired. Plans of another kind
    // never expire a stroke here.
    return plan.kind == DrawClearPlan::Kind::after && now - created >= plan.seconds;
}

DrawPoint toolbarOrigin(ToolbarPosition position, DrawSize size, DrawRect v) {
    constexpr double margin = 8;
    const double w = size.width, h = size.height;
    DrawPoint p;
    switch (position) {
    // With y upwards the top edge is maxY, and the origin is the bar's lower left corner. A 200 by
    // 40 bar in a 1000 by 600 frame at (0, 0) lands at (400, 552).
    case ToolbarPosition::top: p = {v.midX() - w / 2, v.maxY() - h - margin}; break;
    case ToolbarPosition::bottom: p = {v.midX() - w / 2, v.minY() + margin}; break;
    case ToolbarPosition::left: p = {v.minX() + margin, v.midY() - h / 2}; break;
    case ToolbarPosition::right: p = {v.maxX() - w - margin, v.midY() - h / 2}; break;
    }
    return {std::round(p.x), std::round(p.y)};
}

std::optional<DrawPath> patternPath(BoardPattern pattern, DrawSize size) {
    if (pattern == BoardPattern::plain) return std::nullopt;
    const double s = boardPatternSpacing;
    DrawPath out;
    // Starting at s and stopping before the height leaves both edges without a line.
    for (double y = s; y < size.height; y += s) {
        out.moveTo({0, y});
        out.lineTo({size.width, y});
    }
    // Horizontal lines are shared by both ruled patterns; only the grid adds vertical ones.
    if (pattern == BoardPattern::grid) {
        for (double x = s; x < size.width; x += s) {
            out.moveTo({x, 0});
            out.lineTo({x, size.height});
        }
    }
    return out;
}

} // namespace DrawGeometry
} // namespace varnok
