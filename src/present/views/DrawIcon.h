#pragma once
// One glyph of the drawing toolbar, centered in a square of its size: the icon font's character
// where the font is there, else the shared icon view's drawing of the name.

#include <QWidget>

#include <map>
#include <string>

namespace varnok {

class DrawIcon : public QWidget {
public:
    DrawIcon(std::string name, double size, QWidget* parent = nullptr);

    // The 16 glyphs the toolbar uses.
    static const std::map<std::string, char32_t>& codepoints();
    // Paints the icon in a square of size centered in rect.
    static void paint(QPainter& painter, const QRectF& rect, const std::string& name, double size,
                      const QColor& color);

    void setColor(const QColor& color);
    const std::string& name() const { return name_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double size_;
    QColor color_;
};

} // namespace varnok
