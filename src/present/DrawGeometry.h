#pragma once
// The drawing's pure geometry, shared by the sessions, the canvas and the whiteboard file: shift
// constraints, the arrow head, each tool's outline, the eraser's hit test, the path a canvas draws,
// widths, the auto-clear rule, the toolbar's place and the board's ruling. Document coordinates:
// y grows upwards.

#include "present/DrawClearPlan.h"
#include "present/DrawStroke.h"

#include <optional>
#include <utility>
#include <vector>

namespace varnok {

struct DrawSize {
    double width = 0;
    double height = 0;
    bool operator==(const DrawSize&) const = default;
};

struct DrawRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool operator==(const DrawRect&) const = default;
};

// What a canvas strokes: moves, lines and whole ellipses, in order.
struct DrawPath {
    enum class Op { move, line, ellipse };
    struct Element {
        Op op = Op::move;
        DrawPoint point;   // move and line
        DrawRect rect;     // ellipse: the rectangle it is inscribed in
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> elements;

    void moveTo(DrawPoint p) { elements.push_back({Op::move, p, {}}); }
    void lineTo(DrawPoint p) { elements.push_back({Op::line, p, {}}); }
    void addEllipse(DrawRect r) { elements.push_back({Op::ellipse, {}, r}); }
    bool empty() const { return elements.empty(); }
    std::size_t count(Op op) const;
    bool operator==(const DrawPath&) const = default;
};

namespace DrawGeometry {

inline constexpr double highlighterOpacity = 0.4;

// The end turned to the nearest multiple of 45°, keeping the length.
DrawPoint snap45(DrawPoint from, DrawPoint to);
// Both sides the larger distance, each keeping its direction (0 counts as positive).
DrawPoint square(DrawPoint from, DrawPoint to);
DrawPoint shapeEnd(DrawTool tool, DrawPoint from, DrawPoint to, bool shift);

double arrowHeadSize(double width);
// The two barbs, each size long and 30° off the shaft; none for a shaft of no length.
std::optional<std::pair<DrawPoint, DrawPoint>> arrowHead(DrawPoint from, DrawPoint to, double size);

// Origin at the smaller coordinates, absolute sizes.
DrawRect rect(DrawPoint a, DrawPoint b);
// From p to the segment a–b.
double distance(DrawPoint p, DrawPoint a, DrawPoint b);

// The lines a stroke is made of: empty without points, none for text.
std::optional<std::vector<std::vector<DrawPoint>>> polylines(const DrawStroke& stroke);
bool hits(const DrawStroke& stroke, DrawPoint point, double radius);
// Empty for text, which is drawn as text.
DrawPath path(const DrawStroke& stroke);

// Pressure varies the width by 1.6 × pressure, kept to 0.3…2.
double width(double base, std::optional<float> pressure, bool enabled);
double highlighterWidth(double width);

DrawClearPlan clearPlan(DrawAutoClear choice);
bool expired(TimePoint created, TimePoint now, const DrawClearPlan& plan);

// Where the toolbar stands inside a visible frame (y upwards), 8 points in from the edge.
DrawPoint toolbarOrigin(ToolbarPosition position, DrawSize size, DrawRect visible);
// The board's ruling, one move and line per ruled line; none for a plain board.
std::optional<DrawPath> patternPath(BoardPattern pattern, DrawSize size);

} // namespace DrawGeometry
} // namespace varnok
