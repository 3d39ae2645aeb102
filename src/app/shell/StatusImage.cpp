/*
 * Draws icon-font glyphs into images and assembles the tray icon and the program icon from them.
 * symbolImage is the shared step: it renders one glyph on a transparent square, or gives nothing
 * without the font. trayIcon then gives up with a null icon, while programIcon keeps its tile and
 * leaves the glyph out.
 */
#include "app/shell/StatusImage.h"

#include "look/MaterialSymbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace varnok::StatusImage {

namespace {
constexpr double kDimmedOpacity = 0.4;
}

std::optional<QImage> symbolImage(const std::string& name, double size, const QColor& color, double devicePixelRatio) {
    auto font = MaterialSymbols::font(size, false, 400);
    if (!font) return std::nullopt;
    const double side = size + 2;
    // Rounded up so that a fractional ratio does not cut off the edge: size 15 at ratio 1.5 gives
    // 17 × 1.5 = 25.5, so 26 pixels.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Lets the painter work in logical units, so the centering below uses side and not pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(*font);
    painter.setPen(color);
    const QString text = MaterialSymbols::glyphText(name);
    // Center the ink, not the line box: the glyph's tight bounds around the baseline origin.
    const QRectF ink = QFontMetricsF(*font).tightBoundingRect(text);
    // Subtracting left and top turns the wanted ink corner into a baseline origin. With side 16,
    // ink 10 wide and left 1, x is 3 - 1 = 2, and the ink spans 3 to 13.
    const QPointF origin((side - ink.width()) / 2 - ink.left(), (side - ink.height()) / 2 - ink.top());
    painter.drawText(origin, text);
    painter.end();
    return image;
}

QIcon trayIcon(const platform::StatusIcon& icon, const QColor& color) {
    QIcon out;
    for (double size : {16.0, 22.0, 32.0}) {
        // symbolImage adds two to the size it gets, so 16 asks for 14 and comes back as a 16-pixel
        // square.
        auto image = symbolImage(icon.symbol, size - 2, color);
        if (!image) return {};
        if (icon.dimmed) {
            // The finished glyph is redrawn through a translucent painter onto an empty image,
            // which fades its colour and its smoothed edges alike.
            QImage faded(image->size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(kDimmedOpacity);
            p.drawImage(0, 0, *image);
            p.end();
            *image = faded;
        }
        out.addPixmap(QPixmap::fromImage(*image));
    }
    return out;
}

QIcon programIcon() {
    QIcon out;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // One sixteenth of the side stays free all round: 1 pixel at 16, leaving a tile of 14, and
        // 16 pixels at 256, leaving 224.
        const double inset = side / 16.0;
        const QRectF tile(inset, inset, side - 2 * inset, side - 2 * inset);
        QPainterPath path;
        path.addRoundedRect(tile, tile.width() * 0.22, tile.width() * 0.22);
        p.fillPath(path, QColor(0x2C, 0x4A, 0x6B));
        // The glyph fills about two thirds of the tile.
        if (auto glyph = symbolImage("keyboard_command_key", tile.width() * 0.62, Qt::white)) {
            // The glyph was drawn at ratio 1, so its pixel size can be used directly as its size
            // on the tile.
            const QPointF at = tile.center() - QPointF(glyph->width(), glyph->height()) / 2;
            p.drawImage(at, *glyph);
        }
        p.end();
        out.addPixmap(QPixmap::fromImage(image));
    }
    return out;
}

} // namespace varnok::StatusImage
