// Pictures offered on the pasteboard: the PNG reader and the simulated desktop's pixels.

#include "FuzzTarget.h"
#include "platform/virtual/VirtualImages.h"

VARNOK_FUZZ_TARGET(picture_png) {
    using varnok::platform::VirtualImages;
    const VirtualImages images;
    if (const auto picture = images.decode(input)) {
        const std::string png = images.encodePng(*picture);
        FUZZ_CHECK(!png.empty());
        FUZZ_CHECK(VirtualImages::readPng(png) == picture);
    }
}
