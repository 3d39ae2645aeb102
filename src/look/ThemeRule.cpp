/*
 * Draws a thin separator whose thickness is fixed at construction, while its colour is looked up
 * at every paint.
 */
#include "look/ThemeRule.h"

#include "look/Theme.h"

#include <QPainter>

namespace varnok {

ThemeRule::ThemeRule(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) setFixedHeight(1);
    else setFixedWidth(1);
}

void ThemeRule::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::line.now()); }

} // namespace varnok
