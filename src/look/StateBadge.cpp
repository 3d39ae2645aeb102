/*
 * Draws a capsule sized to its text: both size hints follow the text's width in the widget's font,
 * and the fixed policy holds layouts to them. Later changes of text or colours go through set,
 * which asks for a new layout as well as a repaint.
 */
#include "look/StateBadge.h"

#include "look/UIType.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace varnok {

StateBadge::StateBadge(const std::string& text, ColorPair color, ColorPair soft, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), soft_(soft) {
    setFont(UIType::monoDigits(UIType::badge()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StateBadge::setText(const std::string& text) { set(text, color_, soft_); }

void StateBadge::set(const std::string& text, ColorPair color, ColorPair soft) {
    text_ = text;
    color_ = color;
    soft_ = soft;
    updateGeometry();
    update();
}

QSize StateBadge::sizeHint() const {
    const QFontMetricsF fm(font());
    // Leaves eight pixels on each side of the text: an advance of 30.2 gives ceil(46.2) = 47 by
    // 24.
    return QSize(int(std::ceil(fm.horizontalAdvance(QString::fromStdString(text_)) + 16)), 24);
}

void StateBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, soft_.now());
    p.setPen(color_.now());
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, QString::fromStdString(text_));
}

} // namespace varnok
