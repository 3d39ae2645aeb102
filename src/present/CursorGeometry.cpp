/*
 * Computes the size and place of the cursor highlight and decides when it hides. Sizes go through
 * clampSize() first, so the frames built from them stay bounded whatever the setting holds.
 * Nothing is stored; times and positions come from the caller.
 */
#include "present/CursorGeometry.h"

#include <algorithm>
#include <cmath>

namespace varnok::CursorGeometry {

double clampSize(double size) {
    // Infinity also gives the minimum, and NaN would otherwise pass through the clamp.
    if (!std::isfinite(size)) return minSize;
    return std::clamp(size, minSize, maxSize);
}

double diameter(CursorStyle style, double size) {
    const double s = clampSize(size);
    switch (style) {
    case CursorStyle::ring:
    case CursorStyle::disc: return s;
    // A size of 40 gives 12, while 20 would give 6 and is raised to 8.
    case CursorStyle::laser: return std::max(std::round(s * 0.3), 8.0);
    // The scale applies to the radius, hence the 2: size 40 gives a diameter of 120.
    case CursorStyle::spotlight: return std::round(s * spotlightScale * 2);
    }
    return s;
}

platform::Rect centeredSquare(platform::Point c, double d) { return {c.x - d / 2, c.y - d / 2, d, d}; }

platform::Rect panelFrame(CursorStyle style, platform::Point center, double size) {
    return centeredSquare(center, diameter(style, size));
}

platform::Rect spotlightHole(platform::Point c, double size, const platform::Rect& screen) {
    const double d = diameter(CursorStyle::spotlight, size);
    return {c.x - screen.x - d / 2, c.y - screen.y - d / 2, d, d};
}

platform::Rect rippleFrame(platform::Point center, double size) {
    return centeredSquare(center, std::round(clampSize(size) * rippleScale));
}

double ringWidth(double size) { return std::max(std::round(clampSize(size) * 0.1), 3.0); }

bool shouldHide(CursorShowMode mode, TimePoint now, TimePoint lastMove, std::optional<TimePoint> lastClick) {
    switch (mode) {
    case CursorShowMode::always: return false;
    case CursorShowMode::hideIdle: return now - lastMove >= idleSeconds;
    // Stays hidden until the first click, and hides again exactly one second after the latest.
    case CursorShowMode::clickOnly: return !lastClick || now - *lastClick >= clickShowSeconds;
    }
    return false;
}

bool isCentered(const platform::Rect& r, platform::Point p, double tolerance) {
    return std::abs(r.x + r.width / 2 - p.x) <= tolerance && std::abs(r.y + r.height / 2 - p.y) <= tolerance;
}

// Flipping twice restores the point: with a height of 900, y 100 becomes 800 and then 100 again.
platform::Point toCG(platform::Point p, double primaryHeight) { return {p.x, primaryHeight - p.y}; }
platform::Point fromCG(platform::Point p, double primaryHeight) { return {p.x, primaryHeight - p.y}; }

} // namespace varnok::CursorGeometry
