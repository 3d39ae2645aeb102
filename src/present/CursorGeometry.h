#pragma once
// The cursor highlight's sizes, frames and visibility rule, as plain functions of numbers. Frames
// are squares in whatever global coordinates the caller uses (the seam's top-left ones here).

#include "base/Scheduler.h"
#include "platform/Screens.h"
#include "present/PresentSettings.h"

#include <optional>

namespace varnok::CursorGeometry {

inline constexpr double minSize = 12;
inline constexpr double maxSize = 400;
inline constexpr double idleSeconds = 2;
inline constexpr double clickShowSeconds = 1;
inline constexpr double rippleScale = 1.6;
inline constexpr double spotlightScale = 1.5;

// Not finite gives minSize.
double clampSize(double size);
double diameter(CursorStyle style, double size);
platform::Rect centeredSquare(platform::Point center, double diameter);
platform::Rect panelFrame(CursorStyle style, platform::Point center, double size);
// The hole in one screen's panel, in that panel's own coordinates.
platform::Rect spotlightHole(platform::Point center, double size, const platform::Rect& screen);
platform::Rect rippleFrame(platform::Point center, double size);
double ringWidth(double size);
bool shouldHide(CursorShowMode mode, TimePoint now, TimePoint lastMove, std::optional<TimePoint> lastClick);
bool isCentered(const platform::Rect& rect, platform::Point point, double tolerance = 1);
// Between bottom-left and top-left global points; each undoes the other.
platform::Point toCG(platform::Point p, double primaryHeight);
platform::Point fromCG(platform::Point p, double primaryHeight);

} // namespace varnok::CursorGeometry
