#include "look/ThemeLabel.h"

#include <QPalette>

namespace varnok {

ThemeLabel::ThemeLabel(const std::string& text, QFont font, ColorPair color, QWidget* parent)
    : QLabel(QString::fromStdString(text), parent), color_(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyColor();
    themed_ = Theme::onChange([this] { applyColor(); });
}

void ThemeLabel::setText(const std::string& text) { QLabel::setText(QString::fromStdString(text)); }

void ThemeLabel::setColor(ColorPair color) {
    color_ = color;
    applyColor();
}

void ThemeLabel::applyColor() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color_.now());
    p.setColor(QPalette::Text, color_.now());
    setPalette(p);
}

} // namespace varnok
