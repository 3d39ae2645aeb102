#pragma once
// Pictures as the program stores them: decoding what the pasteboard offers into pixels, and one
// deterministic PNG form for writing (8-bit RGBA, fixed compression, no ancillary chunks), so that
// the same pixels always give the same bytes and the same digest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform {

// 8-bit RGBA, straight alpha, rows top to bottom.
struct Picture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> rgba;
    bool operator==(const Picture&) const = default;
};

class Images {
public:
    virtual ~Images() = default;
    // None when the bytes are no picture this side reads.
    virtual std::optional<Picture> decode(std::string_view bytes) const = 0;
    // Empty for a picture without pixels or whose buffer does not match its size.
    virtual std::string encodePng(const Picture& picture) const = 0;
};

} // namespace varnok::platform
