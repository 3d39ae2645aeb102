#pragma once
// Pictures on the simulated desktop, and the one PNG writer every backend shares. It reads the PNGs
// of 8-bit channels without interlacing (grey, grey with alpha, RGB, RGBA) and the simulated
// desktop's uncompressed pixels: "VPIX", the width and the height as 32-bit little-endian numbers,
// then the RGBA bytes.

#include "platform/Images.h"

namespace varnok::platform {

class VirtualImages : public Images {
public:
    // Larger pictures are refused rather than allocated.
    static constexpr std::int64_t maxPixels = 64LL * 1024 * 1024;
    // Whether a width and a height are positive and within maxPixels; no product of them overflows.
    static constexpr bool withinLimit(std::int64_t width, std::int64_t height) {
        return width > 0 && height > 0 && width <= maxPixels && height <= maxPixels / width;
    }

    std::optional<Picture> decode(std::string_view bytes) const override;
    std::string encodePng(const Picture& picture) const override { return png(picture); }

    static std::string png(const Picture& picture);
    static std::optional<Picture> readPng(std::string_view bytes);
    static std::string pixels(const Picture& picture);
    static std::optional<Picture> readPixels(std::string_view bytes);
};

} // namespace varnok::platform
