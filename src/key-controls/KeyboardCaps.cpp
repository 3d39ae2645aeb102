/*
 * Paints two display-only caps: a dimmed disc with a fingerprint icon, and a rounded modifier key
 * that is lit or dimmed by a flag given at construction. That flag, the key data and the
 * accessible names are set only in the constructors, so showing a modifier in the other state
 * takes a new cap. Colours are read from the theme at each paint.
 */
#include "key-controls/KeyboardCaps.h"

#include "base/L10n.h"
#include "key-controls/KeyCapPaint.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace varnok {

// Mouse events stay on here, unlike in ModifierCap, because the tooltip needs them to appear.
TouchIDCap::TouchIDCap(QWidget* parent) : QWidget(parent) {
    const QString help = QString::fromStdString(L("Touch ID（割り当てられません）"));
    setToolTip(help);
    setAccessibleName(help);
}

void TouchIDCap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc takes the shorter side and is centred: a 60 by 40 widget gives side 40 at x 10, y
    // 0.
    const double side = std::min(width(), height());
    const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
    QColor fill = Theme::stripe.now();
    fill.setAlphaF(fill.alphaF() * 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(r);
    MIcon::paint(p, r, "fingerprint", 18, false, 400, Theme::sub.now());
}

// The name is built from spec_, since the spec argument has been moved from by then. Clicks fall
// through to the widget beneath.
ModifierCap::ModifierCap(KeySpec spec, bool on, QWidget* parent) : QWidget(parent), spec_(std::move(spec)), on_(on) {
    setAccessibleName(QString::fromStdString(spec_.label + (on_ ? L("（使う）") : std::string())));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The match is exact; for any other label paintEvent gets an empty string and draws no symbol.
std::string ModifierCap::symbol(const std::string& label) {
    if (label == "control") return "⌃";
    if (label == "shift") return "⇧";
    if (label == "option") return "⌥";
    if (label == "command") return "⌘";
    return {};
}

void ModifierCap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
    QColor fill = on_ ? Theme::accentSoft.now() : Theme::stripe.now();
    if (!on_) fill.setAlphaF(fill.alphaF() * 0.6);
    p.fillPath(outline, fill);
    const QColor ink = (on_ ? Theme::accent : Theme::sub).now();
    const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
    p.setPen(ink);
    p.setFont(UIType::note());
    if (const std::string sym = symbol(spec_.label); !sym.empty())
        p.drawText(inner, Qt::AlignTop | Qt::AlignRight, QString::fromStdString(sym));
    double x = inner.left();
    if (spec_.icon) {
        MIcon::paint(p, QRectF(x, inner.bottom() - 16, 16, 16), *spec_.icon, 16, false, 400, ink);
        x += 20;
    }
    // The label shrinks to 0.6 of its size before it is cut.
    const QString label = QString::fromStdString(spec_.label);
    // On a cap 60 wide, inner runs from 6 to 54: the label has 48, or 28 once an icon has moved x
    // to 26.
    const double room = inner.right() - x;
    const QFont f = KeyCapPaint::fitted(UIType::note(), label, room, 0.6);
    p.setFont(f);
    p.drawText(QRectF(x, inner.top(), room, inner.height()), Qt::AlignBottom | Qt::AlignLeft,
               QFontMetricsF(f).elidedText(label, Qt::ElideRight, room));
}

} // namespace varnok
