/*
 * Fills a rounded path through a painter opened on the row itself, so no other painter may be
 * active there.
 */
#include "look/RowHighlight.h"

#include "look/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace varnok {

void paintRowHighlight(QWidget& row) {
    QPainter p(&row);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(row.rect()), Theme::radius, Theme::radius);
    p.fillPath(path, Theme::accentSoft.now());
}

} // namespace varnok
