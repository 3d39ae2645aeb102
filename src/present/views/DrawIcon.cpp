/*
 * Draws one toolbar glyph as a text character of the icon font, looking its name up in a fixed
 * table. The static paint does all the drawing and needs no widget; paintEvent calls it with the
 * widget's own name, size and colour. setColor stores a colour and asks for a repaint.
 */
#include "present/views/DrawIcon.h"

#include "look/MIcon.h"
#include "look/MaterialSymbols.h"

#include <QPainter>

#include <cmath>

namespace varnok {

const std::map<std::string, char32_t>& DrawIcon::codepoints() {
    static const std::map<std::string, char32_t> table{
        {"ink_pen", 0xE6D3},         {"ink_eraser", 0xE6D0},      {"ink_highlighter", 0xE6D1},
        {"undo", 0xE166},            {"horizontal_rule", 0xF108}, {"redo", 0xE15A},
        {"arrow_right_alt", 0xE941}, {"delete", 0xE92E},          {"rectangle", 0xEB54},
        {"close", 0xE5CD},           {"circle", 0xEF4A},          {"chevron_left", 0xE5CB},
        {"title", 0xE264},           {"chevron_right", 0xE5CC},   {"add", 0xE145},
        {"download", 0xF090},
    };
    return table;
}

DrawIcon::DrawIcon(std::string name, double size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size) {
    // Rounds up so that a fractional size is not cut off: 20.5 gives a side of 21.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DrawIcon::paint(QPainter& painter, const QRectF& rect, const std::string& name, double size,
                     const QColor& color) {
    auto font = MaterialSymbols::font(size, false, 400);
    auto it = codepoints().find(name);
    // A name outside the table takes the same way out as a missing font.
    if (!font || it == codepoints().end()) {
        MIcon::paint(painter, rect, name, size, false, 400, color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(*font);
    painter.setPen(color);
    const char32_t cp = it->second;
    const QRectF square(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    painter.drawText(square, Qt::AlignCenter, QString::fromUcs4(&cp, 1));
    painter.restore();
}

void DrawIcon::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize DrawIcon::sizeHint() const { return size(); }

void DrawIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A colour never set is invalid, so the palette's foreground colour stands in until setColor
    // gives a valid one.
    paint(painter, QRectF(rect()), name_, size_, color_.isValid() ? color_ : palette().color(foregroundRole()));
}

} // namespace varnok
