#pragma once
// Finding a small picture (a template cut from an earlier screenshot) on the screen: 8-bit gray
// copies of both, a sum of absolute differences on copies shrunk by 4, then an exact search at
// full resolution around the best coarse place. Pure computation; any thread.

#include "platform/Images.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace varnok {

struct GrayImage {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> px;   // row by row from the top; (x, y) at y * w + x

    // Composited on black, then (299 R + 587 G + 114 B + 500) / 1000; none without pixels or with
    // a buffer that does not fit the size.
    static std::optional<GrayImage> from(const platform::Picture& picture);
    // Block means of factor × factor pixels, rounded down; what is left at the right and bottom is
    // dropped. A factor below 2 gives the picture unchanged.
    GrayImage shrunk(int factor) const;

    bool operator==(const GrayImage&) const = default;
};

namespace MacroImage {

// The largest mean difference per pixel that counts as found.
inline constexpr std::int64_t threshold = 18;

struct Match {
    int x = 0;                 // the template's top-left corner, in the screen picture's pixels
    int y = 0;
    std::int64_t score = 0;    // the mean absolute difference per pixel, rounded down
    bool operator==(const Match&) const = default;
};

// The best place of the template; none when it does not fit. The factor becomes 1 when it is below
// 2 (0 included) or when the template shrunk by it would be less than 4 pixels on a side. Among
// equal sums the first place from the top, then from the left, wins.
std::optional<Match> match(const GrayImage& screen, const GrayImage& templ, int factor = 4);

} // namespace MacroImage
} // namespace varnok
