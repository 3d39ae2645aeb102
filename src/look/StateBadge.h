#pragma once
// A small capsule with a short text in a strong colour on a soft fill.

#include "look/Theme.h"

#include <QWidget>

#include <string>

namespace varnok {

class StateBadge : public QWidget {
public:
    StateBadge(const std::string& text, ColorPair color, ColorPair soft, QWidget* parent = nullptr);

    std::string text() const { return text_; }
    void setText(const std::string& text);
    void set(const std::string& text, ColorPair color, ColorPair soft);
    ColorPair color() const { return color_; }
    ColorPair soft() const { return soft_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
    ColorPair color_;
    ColorPair soft_;
};

} // namespace varnok
