/*
 * Paints a checkable button as a rounded track with a white knob and repaints it when the theme
 * changes; clicks and the on state are left to QAbstractButton.
 */
#include "app/views/settings/SwitchToggle.h"

#include "look/Theme.h"

#include <QPainter>

namespace varnok {

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    themed_ = Theme::onChange([this] { update(); });
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? Theme::accent.now() : Theme::line.now());
    p.drawRoundedRect(track, r, r);
    // At 38 × 22 the track is 36 × 20 and the knob 16 wide, drawn from x = 3 when off and x = 19
    // when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace varnok
