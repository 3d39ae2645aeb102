#pragma once
// A check box drawn from the theme, so its box stays visible on the dark ground as on the light.

#include <QCheckBox>

#include <string>

namespace varnok {

class ThemeCheckBox : public QCheckBox {
public:
    explicit ThemeCheckBox(const std::string& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the text's baseline is drawn, from the top: rows align their labels on it.
    double textBaseline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace varnok
