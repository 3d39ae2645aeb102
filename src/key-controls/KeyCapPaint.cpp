/*
 * Builds cap outlines and fits text to them, for any painter that draws a key. The L shape is
 * traced as a chain of addTangentArc calls, each starting where the previous one left the path, so
 * their order matters. Text is first shrunk by fitted or wrapped, and label then elides what is
 * still too wide.
 */
#include "key-controls/KeyCapPaint.h"

#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnok {

// The path must already have a current position, and r must be small enough for both tangent
// points to lie on their lines. From (0,0) with p1 (10,0), p2 (10,10) and r 4, the arc runs from
// (6,0) to (10,4) around (6,4).
void addTangentArc(QPainterPath& path, QPointF p1, QPointF p2, double r) {
    const QPointF p0 = path.currentPosition();
    const QPointF a = p0 - p1, b = p2 - p1;
    const double la = std::hypot(a.x(), a.y()), lb = std::hypot(b.x(), b.y());
    if (r <= 0 || la == 0 || lb == 0) {
        path.lineTo(p1);
        return;
    }
    const QPointF ua = a / la, ub = b / lb;
    const double cosT = std::clamp(ua.x() * ub.x() + ua.y() * ub.y(), -1.0, 1.0);
    const double theta = std::acos(cosT);
    // Lines that fold back or run straight on have no usable corner: tan would be near zero, or
    // the bisector would have no length to divide by.
    if (theta < 1e-9 || std::numbers::pi - theta < 1e-9) {
        path.lineTo(p1);
        return;
    }
    const double d = r / std::tan(theta / 2);
    const QPointF t1 = p1 + ua * d, t2 = p1 + ub * d;
    QPointF bis = ua + ub;
    bis /= std::hypot(bis.x(), bis.y());
    const QPointF c = p1 + bis * (r / std::sin(theta / 2));
    path.lineTo(t1);
    // Qt's angles run counter-clockwise with y upwards on the screen.
    const double a1 = std::atan2(-(t1.y() - c.y()), t1.x() - c.x()) * 180 / std::numbers::pi;
    const double a2 = std::atan2(-(t2.y() - c.y()), t2.x() - c.x()) * 180 / std::numbers::pi;
    // The sweep is brought into -180 to 180 so the arc goes the short way round: from 170 to -100
    // the difference of -270 becomes 90.
    double sweep = a2 - a1;
    while (sweep > 180) sweep -= 360;
    while (sweep <= -180) sweep += 360;
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), a1, sweep);
}

QPainterPath ReturnKeyShape::path(const QRectF& R) const {
    const double n = std::min(std::max(notch, 0.0), R.width() - 2 * radius);
    const double c = std::min(upperH / 2, radius);
    QPainterPath p;
    p.moveTo(R.left() + c, R.top());
    addTangentArc(p, {R.right(), R.top()}, {R.right(), R.bottom()}, c);
    addTangentArc(p, {R.right(), R.bottom()}, {R.left() + n, R.bottom()}, c);
    addTangentArc(p, {R.left() + n, R.bottom()}, {R.left() + n, R.top() + upperH}, c);
    // The ledge must hold two arcs of radius c. With c 6, a notch of 18 gets its inner corner,
    // while one of 10 skips it and is bridged by a slanted line.
    if (n > 2 * c) addTangentArc(p, {R.left() + n, R.top() + upperH}, {R.left(), R.top() + upperH}, c);
    addTangentArc(p, {R.left(), R.top() + upperH}, {R.left(), R.top()}, c);
    addTangentArc(p, {R.left(), R.top()}, {R.right(), R.top()}, c);
    p.closeSubpath();
    return p;
}

namespace KeyCapPaint {

QPainterPath outline(const QRectF& rect, const std::optional<LShape>& lShape) {
    if (lShape) return ReturnKeyShape{lShape->upperH, lShape->notch, Theme::radius}.path(rect);
    QPainterPath path;
    path.addRoundedRect(rect, Theme::radius, Theme::radius);
    return path;
}

// Rounds down so the font does not end up larger than the scale allows: 13 pixels for text 100
// wide in a room of 80 gives 10. A font set in points has no pixel size and comes back unchanged.
QFont fitted(QFont f, const QString& text, double room, double minScale) {
    const double full = QFontMetricsF(f).horizontalAdvance(text);
    if (full > room && full > 0 && f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(std::floor(f.pixelSize() * std::max(minScale, room / full)))));
    return f;
}

// Only the wrapped height is compared, so a single word wider than width goes unnoticed. If no
// step fits, the last size tried is returned.
QFont wrapped(QFont f, double size, const QString& text, double width, int lines, double minScale) {
    for (double scale = 1.0; scale >= minScale; scale -= 0.05) {
        f.setPixelSize(std::max(1, int(std::round(size * scale))));
        const QFontMetricsF fm(f);
        if (fm.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, text).height() <= lines * fm.lineSpacing() + 0.5)
            break;
    }
    return f;
}

void label(QPainter& p, double capWidth, const std::optional<std::string>& icon, const QString& text, bool compact,
           const QColor& color) {
    // An icon moves the text from 6 to 24, so a cap 60 wide leaves it 30 instead of 48.
    double x = 6;
    if (icon) {
        MIcon::paint(p, QRectF(x, 6, 16, 16), *icon, 16, false, 400, color);
        x += 18;
    }
    if (text.isEmpty()) return;
    const double room = capWidth - x - 6;
    p.setFont(fitted(compact ? UIType::note() : UIType::key(), text, room, 0.7));
    p.setPen(color);
    const QFontMetricsF fm(p.font());
    p.drawText(QRectF(x, icon ? 6 + (16 - fm.height()) / 2 : 6, room, fm.height()), Qt::AlignLeft | Qt::AlignTop,
               fm.elidedText(text, Qt::ElideRight, room));
}

} // namespace KeyCapPaint

} // namespace varnok
