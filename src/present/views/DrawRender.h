#pragma once
// The one renderer of a drawing canvas, for the screen and for its picture alike: the board's
// ground and ruling, the finished strokes and the live stroke. Strokes are in document coordinates
// (y upwards); a canvas of a height with its bottom-left corner at a document point flips them
// here, once, into Qt's y-down coordinates.

#include "present/DrawGeometry.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace varnok {

struct DrawFrame {
    DrawPoint origin;   // the document point of the canvas's bottom-left corner
    double width = 0;
    double height = 0;

    QPointF toView(DrawPoint p) const { return {p.x - origin.x, height - (p.y - origin.y)}; }
    // From Qt's y-down view point to the document.
    DrawPoint toDoc(QPointF p) const { return {p.x() + origin.x, height - p.y() + origin.y}; }
    QRectF toView(const DrawRect& r) const {
        return {r.x - origin.x, height - (r.maxY() - origin.y), r.width, r.height};
    }
};

// The board behind the strokes; an overlay has none.
struct DrawGround {
    QColor color;
    std::optional<BoardPattern> pattern;
    bool dark = false;
};

namespace DrawRender {

inline constexpr double defaultFontSize = 24;

QFont textFont(double size);
QPainterPath painterPath(const DrawPath& path, const DrawFrame& frame);
// Where a stroke paints, with room for its width; empty for nothing.
QRectF bounds(const DrawStroke& stroke, const DrawFrame& frame);

void ground(QPainter& p, const DrawGround& ground, const DrawFrame& frame);
void stroke(QPainter& p, const DrawStroke& stroke, const DrawFrame& frame);
void strokes(QPainter& p, const std::vector<DrawStroke>& strokes, const DrawFrame& frame);

} // namespace DrawRender
} // namespace varnok
