#pragma once
// The frame arithmetic of every window operation: the flip between bottom-left and top-left
// rectangles, which screen a window is on, each action's target, the width cycle of repeated half
// keys, and the pieces of a modifier drag. Rectangles are top-left unless a function says otherwise;
// a screen list is the visible frame of every screen in the platform's order. Pure functions.

#include "platform/AXWindows.h"
#include "platform/Screens.h"
#include "window/WindowAction.h"
#include "window/WindowSettings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace varnok {

// The edges of a window that a resize moves.
struct WindowEdges {
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
    bool operator==(const WindowEdges&) const = default;
};

// What a modifier drag does.
enum class WindowDragMode { move, resize };

namespace WindowGeometry {

using platform::Point;
using platform::Rect;

inline constexpr double minWidth = 120;
inline constexpr double minHeight = 80;

Rect toAX(const Rect& r, double primaryHeight);
inline Rect fromAX(const Rect& r, double primaryHeight) { return toAX(r, primaryHeight); }

std::size_t screenIndex(const Rect& window, const std::vector<Rect>& screens);
std::optional<Rect> frame(WindowAction action, const Rect& window, const std::vector<Rect>& screens);
// From column boundary a to b (0…3) of three, the full height of v.
Rect columns(const Rect& v, int from, int to);

struct Cycled {
    Rect frame;
    bool advanced = false;
};
std::optional<Cycled> cycled(WindowAction action, const Rect& window, const std::vector<Rect>& screens);

WindowEdges edges(Point grab, const Rect& window, ResizeCorner corner);
Rect resized(const Rect& start, WindowEdges edges, double dx, double dy);
// Where a window goes when its application gave it another size than asked, keeping the edges that
// did not move.
Point anchored(const Rect& requested, platform::Size actual, WindowEdges edges);

// The Carbon mask (⌘ 0x100, ⇧ 0x200, ⌥ 0x800, ⌃ 0x1000) of an event's flags; fn and Caps Lock count not.
std::uint32_t mods(std::uint64_t eventFlags);
// The event flags of a Carbon mask: mods' inverse.
std::uint64_t eventFlags(std::uint32_t carbonMods);
std::optional<WindowDragMode> mode(std::uint64_t eventFlags, const WindowSettings& settings);

} // namespace WindowGeometry

} // namespace varnok
