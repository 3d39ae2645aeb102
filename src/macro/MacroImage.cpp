/*
 * Finds the place in a gray picture that a smaller one fits best. GrayImage::from turns RGBA
 * pixels into one brightness byte each. match then searches twice, first across all of a shrunk
 * copy and then at full size around the place found, which spares comparing every position at full
 * size. It returns the best place however poor the fit, so the score is left for the caller to
 * judge.
 */
#include "macro/MacroImage.h"

#include <algorithm>
#include <limits>

namespace varnok {

std::optional<GrayImage> GrayImage::from(const platform::Picture& p) {
    // Dividing the limit by the height keeps width times height within an int without computing a
    // product that could overflow.
    if (p.width <= 0 || p.height <= 0 || p.width > std::numeric_limits<int>::max() / std::max<std::int64_t>(p.height, 1))
        return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    if (p.rgba.size() != n * 4) return std::nullopt;
    GrayImage g;
    g.w = static_cast<int>(p.width);
    g.h = static_cast<int>(p.height);
    g.px.resize(n);
    const std::uint8_t* s = p.rgba.data();
    for (std::size_t i = 0; i < n; ++i, s += 4) {
        const std::uint32_t a = s[3];
        // Straight alpha over black: each channel times a / 255, rounded.
        const std::uint32_t r = (s[0] * a + 127) / 255;
        const std::uint32_t gr = (s[1] * a + 127) / 255;
        const std::uint32_t b = (s[2] * a + 127) / 255;
        // The weights add up to 1000 and 500 rounds to nearest: white stays 255, and pure red
        // gives 76.
        g.px[i] = static_cast<std::uint8_t>((299 * r + 587 * gr + 114 * b + 500) / 1000);
    }
    return g;
}

GrayImage GrayImage::shrunk(int f) const {
    if (f < 2) return *this;
    GrayImage out;
    out.w = std::max(w / f, 1);
    // Rows and columns left over after the last full block are dropped: a width of 10 with f = 4
    // gives 2 columns and ignores the last 2. A side shorter than f still gives 1 pixel, which
    // stays 0.
    out.h = std::max(h / f, 1);
    out.px.assign(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h), 0);
    const std::uint32_t area = static_cast<std::uint32_t>(f) * static_cast<std::uint32_t>(f);
    // Column sums of one band of f rows, then the blocks across it.
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(w));
    for (int y = 0; y < out.h && (y + 1) * f <= h; ++y) {
        std::fill(columns.begin(), columns.end(), 0u);
        for (int r = 0; r < f; ++r) {
            const std::uint8_t* row = px.data() + static_cast<std::size_t>(y * f + r) * static_cast<std::size_t>(w);
            for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += row[x];
        }
        std::uint8_t* dst = out.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.w);
        for (int x = 0; x < out.w && (x + 1) * f <= w; ++x) {
            std::uint32_t sum = 0;
            for (int c = 0; c < f; ++c) sum += columns[static_cast<std::size_t>(x * f + c)];
            dst[x] = static_cast<std::uint8_t>(sum / area);
        }
    }
    return out;
}

namespace MacroImage {

namespace {

struct Best {
    std::int64_t sum = std::numeric_limits<std::int64_t>::max();
    int x = 0;
    int y = 0;
};

// The sums of absolute differences over the positions x0…x1, y0…y1 (both ends included), each
// position given up after the first row that leaves it no better than the best so far.
Best search(const GrayImage& s, const GrayImage& t, int x0, int x1, int y0, int y1) {
    Best best;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            std::int64_t sum = 0;
            bool whole = true;
            for (int r = 0; r < t.h; ++r) {
                const std::uint8_t* a = s.px.data() + static_cast<std::size_t>(y + r) * static_cast<std::size_t>(s.w) + x;
                const std::uint8_t* b = t.px.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(t.w);
                std::int32_t row = 0;
                for (int c = 0; c < t.w; ++c) row += std::abs(int(a[c]) - int(b[c]));
                sum += row;
                // Equality gives up too, so among equal places the first one wins, going row by
                // row from the top left.
                if (sum >= best.sum) {
                    whole = false;
                    break;
                }
            }
            if (whole) {
                best = {sum, x, y};
                if (sum == 0) return best;
            }
        }
    }
    return best;
}

} // namespace

std::optional<Match> match(const GrayImage& screen, const GrayImage& templ, int factor) {
    const int tw = templ.w, th = templ.h, sw = screen.w, sh = screen.h;
    if (tw < 1 || th < 1 || sw < tw || sh < th) return std::nullopt;
    int f = factor < 2 ? 1 : factor;
    // A template shrunk below 4 pixels on a side would have too little detail to find, so the
    // search runs at full size: a width of 12 with f = 4 would leave 3.
    if (tw / f < 4 || th / f < 4) f = 1;
    const GrayImage s = screen.shrunk(f);
    const GrayImage t = templ.shrunk(f);
    const Best coarse = search(s, t, 0, s.w - t.w, 0, s.h - t.h);
    const int cx = f * coarse.x, cy = f * coarse.y;
    // The coarse place is exact only to a block, so two blocks each way are searched again, cut
    // off at the screen's edges. With f = 4, a coarse x of 10 means 40 and a range from 32 to 48.
    const Best fine = search(screen, templ, std::max(cx - 2 * f, 0), std::min(cx + 2 * f, sw - tw),
                             std::max(cy - 2 * f, 0), std::min(cy + 2 * f, sh - th));
    // The mean difference per pixel, rounded down, from 0 to 255. A score of 0 can still hide
    // differences that add up to less than the pixel count.
    return Match{fine.x, fine.y, fine.sum / (static_cast<std::int64_t>(tw) * th)};
}

} // namespace MacroImage
} // namespace varnok
