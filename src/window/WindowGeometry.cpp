/*
 * Works out, from a window's frame and the visible frames of the screens, where a command or a
 * drag should put the window. frame and cycled start from the screen that screenIndex picks; the
 * drag helpers build on one another, with mode choosing the operation, edges the sides that move,
 * resized the new frame and anchored its correction. Nothing is remembered between calls, so
 * cycled recognises a repeated key only from where the window stands now.
 */
#include "window/WindowGeometry.h"

#include "platform/Events.h"
#include "window/MacroWindowOp.h"

#include <algorithm>
#include <cmath>

namespace varnok::WindowGeometry {

namespace {
double maxX(const Rect& r) { return r.x + r.width; }
double maxY(const Rect& r) { return r.y + r.height; }

double overlap(const Rect& a, const Rect& b) {
    const double w = std::min(maxX(a), maxX(b)) - std::max(a.x, b.x);
    const double h = std::min(maxY(a), maxY(b)) - std::max(a.y, b.y);
    // Both sides are tested before multiplying: two rectangles apart in both directions would
    // otherwise give two negative lengths and a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }
} // namespace

// The flip is its own inverse, which is why fromAX can call it. With a primary height of 900, y
// 100 and height 300 become y 500, and 500 becomes 100 again.
Rect toAX(const Rect& r, double primaryHeight) { return {r.x, primaryHeight - maxY(r), r.width, r.height}; }

// The screen holding the window's center wins, then the one it overlaps most; the strict
// comparison keeps the earlier screen on a tie. Without any overlap, or with an empty list, the
// result is 0, so callers must check for an empty list before indexing.
std::size_t screenIndex(const Rect& window, const std::vector<Rect>& screens) {
    if (screens.empty()) return 0;
    const Point c = window.center();
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].contains(c)) return i;
    std::size_t best = 0;
    double bestArea = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const double a = overlap(window, screens[i]);
        if (a > bestArea) {
            best = i;
            bestArea = a;
        }
    }
    return best;
}

Rect columns(const Rect& v, int from, int to) {
    // The last boundary is the exact right edge, so the points lost to floor go to the last
    // column: a width of 1000 gives 333, 333 and 334.
    auto c = [&](int k) { return k >= 3 ? maxX(v) : v.x + std::floor(v.width * k / 3); };
    return {c(from), v.y, c(to) - c(from), v.height};
}

std::optional<Rect> frame(WindowAction action, const Rect& w, const std::vector<Rect>& screens) {
    if (screens.empty()) return std::nullopt;
    const Rect& v = screens[screenIndex(w, screens)];
    const double hw = std::floor(v.width / 2);
    const double hh = std::floor(v.height / 2);
    // Right and bottom pieces are measured back from the far edge, so they touch it even when the
    // size is odd. A width of 1001 gives two halves of 500 with one point left between them.
    const double right = maxX(v) - hw;
    const double bottom = maxY(v) - hh;
    switch (action) {
    case WindowAction::leftHalf: return Rect{v.x, v.y, hw, v.height};
    case WindowAction::rightHalf: return Rect{right, v.y, hw, v.height};
    case WindowAction::topHalf: return Rect{v.x, v.y, v.width, hh};
    case WindowAction::bottomHalf: return Rect{v.x, bottom, v.width, hh};
    case WindowAction::topLeftQuarter: return Rect{v.x, v.y, hw, hh};
    case WindowAction::topRightQuarter: return Rect{right, v.y, hw, hh};
    case WindowAction::bottomLeftQuarter: return Rect{v.x, bottom, hw, hh};
    case WindowAction::bottomRightQuarter: return Rect{right, bottom, hw, hh};
    case WindowAction::leftThird: return columns(v, 0, 1);
    case WindowAction::centerThird: return columns(v, 1, 2);
    case WindowAction::rightThird: return columns(v, 2, 3);
    case WindowAction::leftTwoThirds: return columns(v, 0, 2);
    case WindowAction::rightTwoThirds: return columns(v, 1, 3);
    case WindowAction::center: {
        // A window larger than the visible frame is shrunk to it; a smaller one keeps its size.
        const double cw = std::min(v.width, w.width);
        const double ch = std::min(v.height, w.height);
        return Rect{std::round(v.x + v.width / 2 - cw / 2), std::round(v.y + v.height / 2 - ch / 2), cw, ch};
    }
    case WindowAction::maximize: return v;
    case WindowAction::nextScreen: return MacroWindowOp::nextScreenFrame(w, screens);
    // The earlier frame cannot be derived from these arguments, so the caller has to supply it.
    case WindowAction::restore: return std::nullopt;
    }
    return std::nullopt;
}

// A half key steps through 1/2, 1/3 and 2/3 of the width and then starts over. On a screen 1440
// wide a left window goes 720, 480, 960, 720. A window matching none of the three gets the half,
// with advanced false.
std::optional<Cycled> cycled(WindowAction action, const Rect& w, const std::vector<Rect>& screens) {
    const bool left = action == WindowAction::leftHalf;
    if ((left || action == WindowAction::rightHalf) && !screens.empty()) {
        const Rect& v = screens[screenIndex(w, screens)];
        constexpr double fractions[] = {1.0 / 2, 1.0 / 3, 2.0 / 3};
        Rect candidates[3];
        for (int i = 0; i < 3; ++i) {
            const double width = std::floor(fractions[i] * v.width);
            candidates[i] = Rect{left ? v.x : maxX(v) - width, v.y, width, v.height};
        }
        for (int i = 0; i < 3; ++i) {
            const Rect& c = candidates[i];
            // The right side compares right edges with the looser tolerance used for widths,
            // because a window that took another width may miss the edge by the difference. Asked
            // for 720 at x 720 but 712 wide, it ends at 1432 instead of 1440 and still counts.
            const bool side = left ? near(c.x, w.x, 2) : near(maxX(c), maxX(w), 12);
            if (side && near(c.y, w.y, 2) && near(c.height, w.height, 20) && near(c.width, w.width, 12))
                return Cycled{candidates[(i + 1) % 3], true};
        }
        return Cycled{candidates[0], false};
    }
    auto f = frame(action, w, screens);
    if (!f) return std::nullopt;
    return Cycled{*f, false};
}

// With nearest, the quarter of the window holding the grab decides; a grab exactly on a center
// line counts as right or bottom.
WindowEdges edges(Point grab, const Rect& w, ResizeCorner corner) {
    if (corner == ResizeCorner::bottomRight) return {false, true, false, true};
    const Point c = w.center();
    const bool left = grab.x < c.x;
    const bool top = grab.y < c.y;
    return {left, !left, top, !top};
}

// dx and dy are offsets from the starting frame f, not from the previous step. When the left or
// top edge moves, the origin is derived from the clamped size, so the opposite edge stays put: x
// 100, width 300 and dx 250 give width 120 at x 280, with the right edge still at 400.
Rect resized(const Rect& f, WindowEdges e, double dx, double dy) {
    Rect r = f;
    if (e.left) {
        r.width = std::max(f.width - dx, minWidth);
        r.x = maxX(f) - r.width;
    } else if (e.right) {
        r.width = std::max(f.width + dx, minWidth);
    }
    if (e.top) {
        r.height = std::max(f.height - dy, minHeight);
        r.y = maxY(f) - r.height;
    } else if (e.bottom) {
        r.height = std::max(f.height + dy, minHeight);
    }
    return r;
}

// If the left edge was moving and x 100, width 300 was requested but the window became 320 wide, x
// turns into 80 and the right edge stays at 400.
Point anchored(const Rect& requested, platform::Size actual, WindowEdges e) {
    return {e.left ? maxX(requested) - actual.width : requested.x, e.top ? maxY(requested) - actual.height : requested.y};
}

std::uint32_t mods(std::uint64_t flags) {
    using namespace platform::EventFlags;
    std::uint32_t m = 0;
    if (flags & command) m |= 0x100;
    if (flags & shift) m |= 0x200;
    if (flags & option) m |= 0x800;
    if (flags & control) m |= 0x1000;
    return m;
}

std::uint64_t eventFlags(std::uint32_t carbon) {
    using namespace platform::EventFlags;
    std::uint64_t f = 0;
    if (carbon & 0x100) f |= command;
    if (carbon & 0x200) f |= shift;
    if (carbon & 0x800) f |= option;
    if (carbon & 0x1000) f |= control;
    return f;
}

std::optional<WindowDragMode> mode(std::uint64_t flags, const WindowSettings& s) {
    const std::uint32_t m = mods(flags);
    // Without this, an enabled action whose stored mask is 0 would match events with no modifier
    // held.
    if (!m) return std::nullopt;
    // The masks must be equal, so one extra modifier prevents a match: 0x1200 moves with the
    // default mask, 0x1300 does not. Move wins if both masks are the same, a pair that
    // WindowSettings::problem reports.
    if (s.move && s.moveMods == m) return WindowDragMode::move;
    if (s.resize && s.resizeMods == m) return WindowDragMode::resize;
    return std::nullopt;
}

} // namespace varnok::WindowGeometry
