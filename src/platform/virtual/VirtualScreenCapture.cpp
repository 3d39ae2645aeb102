/*
 * Paints simulated screens into RGBA pixel buffers and answers capture requests from them. Both
 * capture and the region tool go through picture, which draws the desktop colour, then the other
 * applications' windows, then the program's own windows if wanted, then the patches. Each layer
 * overwrites the one below without blending, so the drawing order decides what is seen. Nothing is
 * cached: each call reads the current screens and windows again.
 */
#include "platform/virtual/VirtualScreenCapture.h"

#include "platform/virtual/VirtualImages.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace varnok::platform {

namespace {

// Paints the half-open pixel range x0..x1, y0..y1. Edges are moved to the display's origin,
// scaled, floored and clamped to the picture, so a rectangle wholly outside gives an empty range.
// At scale 2 on a display starting at x 1440, an edge at 1450 lands on pixel 20.
void fill(Picture& p, const Rect& display, double scale, const Rect& r, std::uint32_t rgba) {
    const auto px = [&](double v, double origin, std::int64_t limit) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((v - origin) * scale)), 0, limit);
    };
    const std::int64_t x0 = px(r.x, display.x, p.width), x1 = px(r.x + r.width, display.x, p.width);
    const std::int64_t y0 = px(r.y, display.y, p.height), y1 = px(r.y + r.height, display.y, p.height);
    // Splits the colour from its high byte down, so 0x3a5f8aff is stored as 3a, 5f, 8a, ff.
    const std::uint8_t c[4] = {std::uint8_t(rgba >> 24), std::uint8_t(rgba >> 16), std::uint8_t(rgba >> 8), std::uint8_t(rgba)};
    for (std::int64_t y = y0; y < y1; ++y)
        for (std::int64_t x = x0; x < x1; ++x) std::copy(c, c + 4, p.rgba.begin() + (y * p.width + x) * 4);
}

// Only the patch's corner is scaled; its pixels are copied one to one whatever the scale. Each row
// and pixel is checked against the picture's bounds, so a patch may hang over any edge.
void place(Picture& p, const Rect& display, double scale, const VirtualScreenCapture::Patch& patch) {
    const std::int64_t ox = static_cast<std::int64_t>(std::floor((patch.at.x - display.x) * scale));
    const std::int64_t oy = static_cast<std::int64_t>(std::floor((patch.at.y - display.y) * scale));
    const Picture& s = patch.picture;
    for (std::int64_t y = 0; y < s.height; ++y) {
        if (oy + y < 0 || oy + y >= p.height) continue;
        for (std::int64_t x = 0; x < s.width; ++x) {
            if (ox + x < 0 || ox + x >= p.width) continue;
            auto from = s.rgba.begin() + (y * s.width + x) * 4;
            std::copy(from, from + 4, p.rgba.begin() + ((oy + y) * p.width + ox + x) * 4);
        }
    }
}

} // namespace

VirtualScreenCapture::VirtualScreenCapture(VirtualScreens& screens, VirtualAXWindows& windows, VirtualOwnWindows& own,
                                           VirtualPermissions& permissions, std::int32_t ownPid)
    : screens_(screens), windows_(windows), own_(own), permissions_(permissions), ownPid_(ownPid) {}

bool VirtualScreenCapture::permitted() const { return permissions_.granted(Permission::screenRecording); }

std::optional<std::vector<CaptureDisplay>> VirtualScreenCapture::displays(std::string& error) {
    if (listingError) {
        error = *listingError;
        return std::nullopt;
    }
    std::vector<CaptureDisplay> out;
    for (const Display& d : screens_.displays()) out.push_back({d.id, d.frame});
    // The listing order also filters: a display whose id is not named is left out, an unknown id
    // adds nothing, and a repeated id lists its display again.
    if (!listingOrder.empty()) {
        std::vector<CaptureDisplay> ordered;
        for (std::uint32_t id : listingOrder)
            for (const auto& d : out)
                if (d.id == id) ordered.push_back(d);
        out = ordered;
    }
    return out;
}

std::uint32_t VirtualScreenCapture::colourOf(AXElement window, const VirtualWindow& w) {
    if (w.fill) return *w.fill;
    // Spread the element ids over clearly different opaque colours.
    std::uint32_t h = static_cast<std::uint32_t>(window.id * 2654435761u);
    // The low byte becomes 0xff to make the colour opaque. Id 1 hashes to 0x9e3779b1 and gives
    // 0x9e3779ff.
    return (h & 0xffffff00u) | 0xffu;
}

std::optional<Picture> VirtualScreenCapture::picture(std::uint32_t display, bool withOwnWindows,
                                                     std::optional<double> at) const {
    const auto list = screens_.displays();
    const auto d = std::find_if(list.begin(), list.end(), [&](const Display& x) { return x.id == display; });
    if (d == list.end()) return std::nullopt;
    const double scale = at.value_or(d->scale);
    Picture p;
    p.width = static_cast<std::int64_t>(d->frame.width * scale);
    p.height = static_cast<std::int64_t>(d->frame.height * scale);
    // An empty size stops here, before the buffer is sized and painted.
    if (p.width <= 0 || p.height <= 0) return std::nullopt;
    p.rgba.resize(static_cast<std::size_t>(p.width * p.height * 4));
    fill(p, d->frame, scale, d->frame, desktopColour());
    // Walked in reverse so that the first window in the list is painted last and ends up on top.
    // Minimized windows and those without a pid are not drawn.
    auto order = windows_.windows();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto w = windows_.window(*it);
        if (!w || w->minimized || !windows_.pid(*it)) continue;
        fill(p, d->frame, scale, w->frame, colourOf(*it, *w));
    }
    if (withOwnWindows)
        for (auto id : own_.visibleWindows())
            if (auto w = own_.info(id)) fill(p, d->frame, scale, w->frame, 0xf0f0f0ff);
    for (const Patch& patch : patches) place(p, d->frame, scale, patch);
    return p;
}

std::optional<Picture> VirtualScreenCapture::capture(std::uint32_t display, std::int32_t excludedPid, std::int64_t width,
                                                     std::int64_t height, std::string& error) {
    // Counted before the error check, so failed captures are included.
    ++captures;
    if (captureError) {
        error = *captureError;
        return std::nullopt;
    }
    // The service scales to the size asked; drawn at that scale here.
    const auto list = screens_.displays();
    const auto d = std::find_if(list.begin(), list.end(), [&](const Display& x) { return x.id == display; });
    std::optional<Picture> p;
    // The scale comes from the width alone: 720 pixels asked of a 1440-point display gives 0.5.
    // The height must then agree, so for a height of 900 points only 450 is accepted, and another
    // value ends in the same error as an unknown display. Own windows are left out only when the
    // excluded pid is the program's own.
    if (d != list.end() && d->frame.width > 0) p = picture(display, excludedPid != ownPid_, double(width) / d->frame.width);
    if (!p || p->width != width || p->height != height) {
        error = "display not found";
        return std::nullopt;
    }
    return p;
}

ToolResult VirtualScreenCapture::regionTool(const std::vector<std::string>& args) const {
    ToolResult r;
    r.started = true;
    r.exitStatus = 0;
    const auto list = screens_.displays();
    // A cancelled cut still reports exit status 0; the caller can tell it only by the absent file.
    if (args.empty() || !region || list.empty()) return r;
    const Display& d = list.front();
    const auto whole = picture(d.id, false);
    if (!whole) return r;
    Picture cut;
    const auto px = [&](double v) { return static_cast<std::int64_t>(std::floor(v * d.scale)); };
    const std::int64_t x0 = std::clamp<std::int64_t>(px(region->x - d.frame.x), 0, whole->width);
    const std::int64_t y0 = std::clamp<std::int64_t>(px(region->y - d.frame.y), 0, whole->height);
    // Limiting the size to what remains right of x0 and below y0 keeps each row copy inside the
    // source picture.
    cut.width = std::clamp<std::int64_t>(px(region->width), 0, whole->width - x0);
    cut.height = std::clamp<std::int64_t>(px(region->height), 0, whole->height - y0);
    if (cut.width == 0 || cut.height == 0) return r;
    for (std::int64_t y = 0; y < cut.height; ++y) {
        auto from = whole->rgba.begin() + ((y0 + y) * whole->width + x0) * 4;
        cut.rgba.insert(cut.rgba.end(), from, from + cut.width * 4);
    }
    // The last argument is taken as the output path.
    std::ofstream(args.back(), std::ios::binary) << VirtualImages::png(cut);
    return r;
}

} // namespace varnok::platform
