#pragma once
// A separator one point wide or high, filled with Theme::line as the look is now.

#include <QWidget>

namespace varnok {

class ThemeRule : public QWidget {
public:
    ThemeRule(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace varnok
