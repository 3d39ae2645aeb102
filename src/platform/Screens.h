#pragma once
// The displays. Frames are in global coordinates whose origin is the top left of the primary display,
// with y growing downwards (as pointer locations and window frames are).

#include "platform/Events.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Point center() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const Rect&) const = default;
};

struct Display {
    std::uint32_t id = 0;
    std::string name;
    Rect frame;
    Rect visibleFrame;              // without the menu bar and the Dock
    double scale = 2.0;
    bool operator==(const Display&) const = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    // The primary display first.
    virtual std::vector<Display> displays() const = 0;
    // The display with the key window (the primary one when there is none).
    virtual std::optional<Display> mainDisplay() const = 0;
    // Called on the main thread after displays were added, removed or moved; 0 when never.
    virtual std::uint64_t observeChanges(std::function<void()> /*observer*/) { return 0; }
    virtual void removeObserver(std::uint64_t /*id*/) {}
};

} // namespace varnok::platform
