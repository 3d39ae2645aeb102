/*
 * Draws one tab as an icon above its text and repaints when the selection or the theme changes. A
 * click does not select the button by itself: the owner listens for it and calls setSelected.
 */
#include "app/views/settings/SettingsTabButton.h"

#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QFontMetrics>
#include <QPainter>

namespace varnok {

namespace {
constexpr double kIconSize = 22;
constexpr double kGap = 4;
} // namespace

SettingsTabButton::SettingsTabButton(SettingsTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
    const QString text = QString::fromStdString(label(tab));
    setText(text);
    setToolTip(text);
    setAccessibleName(text);
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    // The Tab key can reach the button, but a click does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    themed_ = Theme::onChange([this] { update(); });
}

void SettingsTabButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = selected_ ? Theme::accent.now() : Theme::sub.now();
    if (selected_) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accentSoft.now());
        p.drawRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
    }
    const QFont font = UIType::note();
    const QFontMetricsF metrics(font);
    const double total = kIconSize + kGap + metrics.height();
    // Centres icon, gap and text as one block: with a text height of 15 the total is 22 + 4 + 15 =
    // 41, so the top is (56 - 41) / 2 = 7.5.
    const double top = (height - total) / 2;
    // The namespace is spelled out because QAbstractButton has an icon member of its own that
    // would hide the function.
    MIcon::paint(p, QRectF((width - kIconSize) / 2, top, kIconSize, kIconSize), std::string(varnok::icon(tab_)), kIconSize,
                 selected_, 400, fg);
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRectF(0, top + kIconSize + kGap, width, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, text());
}

} // namespace varnok
