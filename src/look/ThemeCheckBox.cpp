/*
 * Draws the box, tick, focus ring and text itself, while QCheckBox keeps the checked state and the
 * input handling. The size hint and the painting share the same box and gap measures, so the text
 * starts 22 pixels in and the hint has room for it.
 */
#include "look/ThemeCheckBox.h"

#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace varnok {
namespace {
constexpr double kBox = 16, kGap = 6;
}

ThemeCheckBox::ThemeCheckBox(const std::string& text, QWidget* parent)
    : QCheckBox(QString::fromStdString(text), parent) {
    setFont(UIType::body());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ThemeCheckBox::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(kBox + kGap + fm.horizontalAdvance(text()))), int(std::ceil(std::max(kBox, fm.height()))));
}

double ThemeCheckBox::textBaseline() const {
    const QFontMetricsF fm(font());
    // Centres the line of text in the widget: height 20, font height 16 and ascent 12 put the
    // baseline at 2 + 12 = 14.
    return (height() - fm.height()) / 2 + fm.ascent();
}

void ThemeCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    // Inset by half the 1.5 pen, so the stroke's outer edge meets the 16-pixel box: 14.5 + 1.5 =
    // 16.
    const QRectF box(0.75, (height() - kBox) / 2 + 0.75, kBox - 1.5, kBox - 1.5);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent.now());
        p.drawRoundedRect(box, 4, 4);
        MIcon::paint(p, box, "check", 14, false, 600, Theme::accentInk.now());
    } else {
        p.setPen(QPen((underMouse() ? Theme::sub : Theme::line).now(), 1.5));
        p.setBrush(Theme::ground.now());
        p.drawRoundedRect(box, 4, 4);
    }
    if (hasFocus()) {
        p.setPen(QPen(Theme::accent.now(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 5, 5);
    }
    p.setPen(Theme::ink.now());
    p.setFont(font());
    p.drawText(QPointF(kBox + kGap, textBaseline()), text());
}

} // namespace varnok
