/*
 * Paints a canvas's ground and its strokes with a QPainter, mapping document points through the
 * DrawFrame into Qt's y-down view. For a list, strokes outside the canvas are culled by their
 * bounds and the others are painted in list order, so later ones lie on top. Text is drawn
 * directly into its box, while other tools become one path stroked with one pen. Nothing is kept
 * between calls, and the painter gets its pen, brush, font and hints back after each one.
 */
#include "present/views/DrawRender.h"

#include "look/UIType.h"
#include "present/views/DrawColors.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace varnok::DrawRender {

QFont textFont(double size) { return UIType::font(size, QFont::DemiBold); }

QPainterPath painterPath(const DrawPath& path, const DrawFrame& frame) {
    QPainterPath out;
    for (const auto& e : path.elements) {
        switch (e.op) {
        case DrawPath::Op::move: out.moveTo(frame.toView(e.point)); break;
        case DrawPath::Op::line: out.lineTo(frame.toView(e.point)); break;
        case DrawPath::Op::ellipse: out.addEllipse(frame.toView(e.rect)); break;
        }
    }
    return out;
}

namespace {

// A text stroke's first and last points are opposite corners of its box, which gains one unit
// above and below. Callers check for empty points first, as front and back need at least one.
QRectF textRect(const DrawStroke& s, const DrawFrame& frame) {
    QRectF r = frame.toView(DrawGeometry::rect(s.points.front(), s.points.back()));
    return r.adjusted(0, -1, 0, 1);
}

} // namespace

QRectF bounds(const DrawStroke& s, const DrawFrame& frame) {
    if (s.points.empty()) return {};
    if (s.tool == DrawTool::text) return textRect(s, frame).adjusted(-2, -2, 2, 2);
    double minX = s.points[0].x, maxX = minX, minY = s.points[0].y, maxY = minY;
    for (const auto& pt : s.points) {
        minX = std::min(minX, pt.x);
        maxX = std::max(maxX, pt.x);
        minY = std::min(minY, pt.y);
        maxY = std::max(maxY, pt.y);
    }
    // Half of the pen lies outside the path, and 2 more are spare: a width of 6 pads by 5. An
    // arrow also adds its head's size, or one just off the canvas could be culled while its head
    // still shows.
    double pad = s.width / 2 + 2;
    if (s.tool == DrawTool::arrow) pad += DrawGeometry::arrowHeadSize(s.width);
    return frame.toView(DrawRect{minX, minY, maxX - minX, maxY - minY}).adjusted(-pad, -pad, pad, pad);
}

void ground(QPainter& p, const DrawGround& g, const DrawFrame& frame) {
    const QRectF all(0, 0, frame.width, frame.height);
    if (g.color.isValid()) p.fillRect(all, g.color);
    if (!g.pattern) return;
    auto ruling = DrawGeometry::patternPath(*g.pattern, {frame.width, frame.height});
    if (!ruling) return;
    // The ruling lives in the canvas's own coordinates, whatever its origin.
    const DrawFrame own{{0, 0}, frame.width, frame.height};
    p.save();
    // Without antialiasing the thin ruling stays crisp instead of blurring across neighbouring
    // pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(g.dark ? QColor(255, 255, 255, qRound(255 * 0.16)) : QColor(0, 0, 0, qRound(255 * 0.12)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(painterPath(*ruling, own));
    p.restore();
}

void stroke(QPainter& p, const DrawStroke& s, const DrawFrame& frame) {
    if (s.tool == DrawTool::text) {
        if (!s.text || s.points.empty()) return;
        p.save();
        p.setFont(textFont(s.fontSize.value_or(defaultFontSize)));
        p.setPen(DrawColors::rgb(s.color));
        p.drawText(textRect(s, frame), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                   QString::fromStdString(*s.text));
        p.restore();
        return;
    }
    const QPainterPath path = painterPath(DrawGeometry::path(s), frame);
    if (path.isEmpty()) return;
    // One stroke of one path: a highlighter darkens nowhere it crosses itself.
    const double alpha = s.tool == DrawTool::highlighter ? DrawGeometry::highlighterOpacity : 1.0;
    QPen pen(DrawColors::rgb(s.color, alpha), s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void strokes(QPainter& p, const std::vector<DrawStroke>& list, const DrawFrame& frame) {
    const QRectF visible(0, 0, frame.width, frame.height);
    for (const auto& s : list) {
        // Strokes on another screen cost nothing here.
        if (!bounds(s, frame).intersects(visible)) continue;
        stroke(p, s, frame);
    }
}

} // namespace varnok::DrawRender
