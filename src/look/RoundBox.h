#pragma once
// A box on a theme colour with rounded corners of the theme's radius, the colour read at paint time
// so that it follows the appearance.

#include "look/Theme.h"

#include <QWidget>

namespace varnok {

class RoundBox : public QWidget {
public:
    RoundBox(ColorPair ground, QWidget* parent = nullptr) : QWidget(parent), ground_(ground) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorPair ground_;
};

} // namespace varnok
