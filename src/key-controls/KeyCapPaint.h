#pragma once
// What the caps of the drawn keyboards share: their outline, the key's own label at the top left, and
// text fitted to the room a cap has.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include <optional>
#include <string>

class QPainter;

namespace varnok {

// The outline of the L-shaped JIS Return key in a rectangle spanning its two rows.
struct ReturnKeyShape {
    double upperH = 0;
    double notch = 0;
    double radius = 0;
    QPainterPath path(const QRectF& rect) const;
};

// A rounded corner as the two lines current→p1 and p1→p2 make it, with radius r.
void addTangentArc(QPainterPath& path, QPointF p1, QPointF p2, double r);

namespace KeyCapPaint {

// The JIS Return key's upper row height and the width of its notch.
struct LShape {
    double upperH;
    double notch;
};

QPainterPath outline(const QRectF& rect, const std::optional<LShape>& lShape);

// The font shrunk until text fits room, down to minScale of its size; what still does not fit is cut.
QFont fitted(QFont f, const QString& text, double room, double minScale);

// The font at pixel size `size`, shrunk in steps of 0.05 until text wraps into `lines` lines of
// width, down to minScale of the size.
QFont wrapped(QFont f, double size, const QString& text, double width, int lines, double minScale);

// The key's own label, top left in a cap capWidth wide: its icon first when it has one, then its
// text, shrunk to 0.7 before it is cut short.
void label(QPainter& p, double capWidth, const std::optional<std::string>& icon, const QString& text, bool compact,
           const QColor& color);

} // namespace KeyCapPaint

} // namespace varnok
