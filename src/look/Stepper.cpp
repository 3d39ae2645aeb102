/*
 * Paints two arrow halves in one frame and turns clicks and arrow keys into calls of the two
 * actions. A left press records its half in pressed_, which the painting reads for its highlight;
 * the action waits for the release, so a press carried off the control is dropped. Arrow keys
 * bypass that state and step at once.
 */
#include "look/Stepper.h"

#include "look/MIcon.h"
#include "look/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace varnok {

Stepper::Stepper(std::function<void()> up, std::function<void()> down, const std::string& label, QWidget* parent)
    : QWidget(parent), up_(std::move(up)), down_(std::move(down)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks do not take the focus, so a field being edited keeps it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QString::fromStdString(label));
}

void Stepper::stepUp() {
    if (up_) up_();
}

void Stepper::stepDown() {
    if (down_) down_();
}

void Stepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    // Half a pixel in, so that the one-pixel frame line covers whole pixels: 18 by 26 becomes 17
    // by 25, with halves of 12.5.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double half = outer.height() / 2;
    QPainterPath frame;
    frame.addRoundedRect(outer, 4, 4);
    p.fillPath(frame, Theme::ground.now());
    if (pressed_ != 0) {
        p.save();
        p.setClipRect(QRectF(outer.left(), pressed_ > 0 ? outer.top() : outer.top() + half, outer.width(), half));
        p.fillPath(frame, Theme::hover.now());
        p.restore();
    }
    p.setPen(QPen(Theme::line.now(), 1));
    p.drawPath(frame);
    p.drawLine(QPointF(outer.left() + 3, outer.top() + half), QPointF(outer.right() - 3, outer.top() + half));
    const QColor ink = Theme::ink.now();
    MIcon::paint(p, QRectF(outer.left(), outer.top(), outer.width(), half), "keyboard_arrow_up", 14, false, 400, ink);
    MIcon::paint(p, QRectF(outer.left(), outer.top() + half, outer.width(), half), "keyboard_arrow_down", 14, false, 400,
                 ink);
}

void Stepper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = event->position().y() < height() / 2.0 ? 1 : -1;
    update();
}

void Stepper::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressed_ == 0) return QWidget::mouseReleaseEvent(event);
    // Cleared before the bounds test, so the highlight goes even when no step follows.
    const int half = std::exchange(pressed_, 0);
    update();
    // Only leaving the whole control cancels: pressed above and released over the lower half, it
    // still steps up.
    if (!rect().contains(event->position().toPoint())) return;
    half > 0 ? stepUp() : stepDown();
}

void Stepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) return stepUp();
    if (event->key() == Qt::Key_Down) return stepDown();
    QWidget::keyPressEvent(event);
}

} // namespace varnok
