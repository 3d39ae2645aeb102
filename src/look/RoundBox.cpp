/*
 * Paints one borderless rounded rectangle over the widget's full area, leaving the corners to
 * whatever lies behind.
 */
#include "look/RoundBox.h"

#include <QPainter>

namespace varnok {

void RoundBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ground_.now());
    p.drawRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
}

} // namespace varnok
