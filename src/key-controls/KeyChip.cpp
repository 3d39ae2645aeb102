/*
 * Measures and paints a key combination in a rounded box, with the tap label to its right.
 * sizeHint and paintEvent both work from chipText and tapText, so their width sums have to stay in
 * step or the label is cut off.
 */
#include "key-controls/KeyChip.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace varnok {

namespace {
constexpr double chipHeight = 24, sidePad = 7, gap = 6, corner = 4;
QFont chipFont() { return UIType::monoDigits(UIType::key()); }
} // namespace

KeyChip::KeyChip(std::optional<KeyCombo> combo, TapKind tap, QWidget* parent)
    : QWidget(parent), combo_(combo), tap_(tap) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The texts decide the size, so a change must also tell the layout; equal values return early and
// cause no new layout.
void KeyChip::set(std::optional<KeyCombo> combo, TapKind tap) {
    if (combo == combo_ && tap == tap_) return;
    combo_ = combo;
    tap_ = tap;
    updateGeometry();
    update();
}

// Opacity leaves the size alone, so a repaint is enough.
void KeyChip::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

std::string KeyChip::chipText() const { return combo_ ? combo_->text() : L("未設定"); }
std::string KeyChip::tapText() const { return tap_ == TapKind::single ? std::string() : label(tap_); }

// A chip text 30.2 wide gives 31 + 14 = 45; a tap label 40 wide makes it 45 + 6 + 40 = 91. Without
// a label the gap is dropped too.
QSize KeyChip::sizeHint() const {
    double w = std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(QString::fromStdString(chipText()))) + 2 * sidePad;
    if (const std::string t = tapText(); !t.empty())
        w += gap + std::ceil(QFontMetricsF(UIType::note()).horizontalAdvance(QString::fromStdString(t)));
    return {int(std::ceil(w)), int(chipHeight)};
}

void KeyChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const QString chip = QString::fromStdString(chipText());
    const double cw = std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(chip)) + 2 * sidePad;
    // The box stays centred when the widget is given more height than the chip needs.
    const QRectF box(0, (height() - chipHeight) / 2, cw, chipHeight);
    QPainterPath path;
    path.addRoundedRect(box, corner, corner);
    p.fillPath(path, Theme::surface.now());
    p.setFont(chipFont());
    p.setPen((combo_ ? Theme::ink : Theme::sub).now());
    p.drawText(box, Qt::AlignCenter, chip);
    if (const std::string t = tapText(); !t.empty()) {
        p.setFont(UIType::note());
        p.setPen(Theme::sub.now());
        p.drawText(QRectF(cw + gap, 0, width() - cw - gap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(t));
    }
}

} // namespace varnok
