/*
 * Draws an arc that a timer moves on every 100 milliseconds, with the timer started and stopped by
 * the widget's show and hide events.
 */
#include "request-controls/ProgressSpinner.h"

#include "look/Theme.h"

#include <QPainter>

namespace varnok {

ProgressSpinner::ProgressSpinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    turn_.setInterval(100);
    connect(&turn_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees close the circle, so a full turn takes 1.2 seconds.
        step_ = (step_ + 1) % 12;
        update();
    });
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::sub.now(), 2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // The pen is 2 wide and centred on the arc, so the inset keeps its outer half within the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // A three-quarter arc, a twelfth further each turn.
    p.drawArc(r, -step_ * 30 * 16, 270 * 16);
}

void ProgressSpinner::showEvent(QShowEvent*) { turn_.start(); }
void ProgressSpinner::hideEvent(QHideEvent*) { turn_.stop(); }

} // namespace varnok
