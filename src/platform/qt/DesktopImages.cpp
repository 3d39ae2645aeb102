/*
 * Decoding asks the shared decoder first and turns to Qt only for bytes it gives no picture for.
 */
#include "platform/qt/DesktopImages.h"

#include <QImage>

#include <cstring>

namespace varnok::platform {

std::optional<Picture> DesktopImages::decode(std::string_view bytes) const {
    if (auto own = VirtualImages::decode(bytes)) return own;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        return std::nullopt;
    // Checked before the conversion, so an oversized picture never costs a second pixel buffer.
    if (!withinLimit(image.width(), image.height())) return std::nullopt;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return std::nullopt;
    Picture p;
    p.width = rgba.width();
    p.height = rgba.height();
    p.rgba.resize(static_cast<std::size_t>(p.width * p.height * 4));
    // Copying by scan line keeps QImage's stride out of the result: in a picture 10 pixels wide,
    // row 2 starts at byte 80.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(p.rgba.data() + static_cast<std::size_t>(y) * p.width * 4, rgba.constScanLine(y),
                    static_cast<std::size_t>(p.width) * 4);
    return p;
}

} // namespace varnok::platform
