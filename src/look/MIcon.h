#pragma once
// One named icon of the icon font in a square of its size, centered. Without the font it draws a
// bullet in the system font, so a missing font never breaks a layout.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class QPainter;

namespace varnok {

class MIcon : public QWidget {
public:
    explicit MIcon(std::string name, double size = 18, bool fill = false, double weight = 400,
                   QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    double iconSize() const { return size_; }
    bool fill() const { return fill_; }
    double weight() const { return weight_; }

    void setName(std::string name);
    void setFill(bool fill);
    // None: the widget's foreground colour.
    void setColor(std::optional<QColor> color);
    std::optional<QColor> color() const { return color_; }

    // What is drawn: the icon's glyph text in the icon font, or the bullet without it.
    QString text() const { return text_; }
    bool drawsBullet() const { return !iconFont_; }

    QSize sizeHint() const override;

    // Draws one icon centered in a rectangle, as the widget does; for views that paint icons
    // themselves (rows, the status item's image).
    static void paint(QPainter& painter, const QRectF& rect, const std::string& name, double size, bool fill,
                      double weight, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::string name_;
    double size_;
    bool fill_;
    double weight_;
    std::optional<QColor> color_;
    std::optional<QFont> iconFont_;
    QString text_;
};

} // namespace varnok
