#pragma once
// The program's text fields over the platform's style: a one-point border in Theme.line around the
// field's own ground, and the text at least `inset` points inside that border, in one-line fields
// and in fields of several lines alike. Everything else is the platform style's.

#include <QProxyStyle>

namespace varnok {

class FieldStyle : public QProxyStyle {
public:
    // From the border's inner edge to the first character or the caret.
    static constexpr int inset = 6;

    FieldStyle();

    // Puts the style in place over the application's current one, once; before the first window.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

} // namespace varnok
