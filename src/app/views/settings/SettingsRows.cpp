/*
 * Small themed building blocks for the settings pages. ThemeIcon and ThemeFill keep a colour pair
 * and read its current value when they colour or paint, and a subscription to theme changes makes
 * them do so again. The helper functions return widgets without a parent, so the layout or widget
 * that takes them in becomes their owner.
 */
#include "app/views/settings/SettingsRows.h"

#include "look/UIType.h"

#include <QPainter>
#include <QPainterPath>

namespace varnok {

ThemeIcon::ThemeIcon(const std::string& name, double size, bool fill, ColorPair color, QWidget* parent)
    : MIcon(name, size, fill, 400, parent), color_(color) {
    MIcon::setColor(color_.now());
    // Reads the member and not the constructor's argument, so after a setColor the next theme
    // change uses the newer pair.
    themed_ = Theme::onChange([this] { MIcon::setColor(color_.now()); });
}

void ThemeIcon::setColor(ColorPair color) {
    color_ = color;
    MIcon::setColor(color_.now());
}

ThemeFill::ThemeFill(ColorPair color, double radius, QWidget* parent)
    : QWidget(parent), color_(color), radius_(radius) {
    themed_ = Theme::onChange([this] { update(); });
}

void ThemeFill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Smoothing is only for round corners; a square fill, such as a rule 1 point high, keeps hard
    // edges.
    p.setRenderHint(QPainter::Antialiasing, radius_ > 0);
    p.setPen(Qt::NoPen);
    p.setBrush(color_.now());
    if (radius_ > 0)
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    else
        p.drawRect(rect());
}

QWidget* makeDivider(int indent) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    // The indent is a margin of the holder, so the line itself still stretches over the rest of
    // the width.
    layout->setContentsMargins(indent, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new ThemeFill(Theme::line);
    line->setFixedHeight(1);
    layout->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

ThemeLabel* makeNote(const std::string& text, ColorPair color) {
    auto* note = new ThemeLabel(text, UIType::note(), color);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return note;
}

WarningLine::WarningLine(const std::string& text, QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new ThemeIcon("warning", 16, true, Theme::warn), 0, Qt::AlignTop);
    label_ = makeNote(text, Theme::warn);
    line->addWidget(label_, 1);
}

QWidget* wrap(QLayout* layout) {
    auto* w = new QWidget;
    // A layout set on a widget otherwise takes the style's default margins, which would push the
    // content out of line with its row label.
    layout->setContentsMargins(0, 0, 0, 0);
    w->setLayout(layout);
    return w;
}

SettingsRow::SettingsRow(const std::string& label, QWidget* content, int firstLineTop, QWidget* parent)
    : QWidget(parent), content_(content) {
    setObjectName(rowName);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    label_ = new ThemeLabel(label, UIType::body(), Theme::sub);
    label_->setFixedWidth(kSettingsLabelWidth);
    label_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The top margin moves only the text down: with framedTop the label starts 6 points lower,
    // level with the text inside a framed control.
    label_->setContentsMargins(0, firstLineTop, 0, 0);
    line->addWidget(label_, 0, Qt::AlignTop);
    // A control of its own size keeps to the leading edge; anything that wraps takes the width.
    if (content_->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        line->addWidget(content_, 1, Qt::AlignLeft);
    else
        line->addWidget(content_, 1);
}

} // namespace varnok
