#pragma once
// A label in one type style and one theme colour that follows the shown look.

#include "base/Subscription.h"
#include "look/Theme.h"

#include <QFont>
#include <QLabel>

#include <string>

namespace varnok {

class ThemeLabel : public QLabel {
public:
    ThemeLabel(const std::string& text, QFont font, ColorPair color, QWidget* parent = nullptr);

    using QLabel::setText;
    void setText(const std::string& text);
    void setText(const char* text) { setText(std::string(text)); }
    std::string text() const { return QLabel::text().toStdString(); }
    void setColor(ColorPair color);
    ColorPair color() const { return color_; }

private:
    void applyColor();

    ColorPair color_;
    Subscription themed_;
};

} // namespace varnok
