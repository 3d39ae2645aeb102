#pragma once
// The window primitives that macro steps, window keys and the window arranger share: the front
// application's focused window, a window's frame, the visible area of every screen and the place a
// window takes on the next screen. Rectangles are global, top-left origin.

#include "platform/AXWindows.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

#include <optional>
#include <vector>

namespace varnok {

namespace platform {
struct Platform;
}

class MacroWindowOp {
public:
    MacroWindowOp(platform::AXWindows& ax, platform::Workspace& workspace, platform::Screens& screens)
        : ax_(ax), workspace_(workspace), screens_(screens) {}
    explicit MacroWindowOp(const platform::Platform& platform);

    // "AXFocusedWindow" of the frontmost application.
    std::optional<platform::AXElement> frontWindow() const;
    std::optional<platform::Rect> frame(platform::AXElement window) const { return ax_.frame(window); }
    // Position, size, then position again: an application that keeps its window on screen may
    // refuse the first position until the size fits. Refusals are ignored.
    void setFrame(platform::AXElement window, const platform::Rect& frame) const;
    // The visible frame of every display, in the platform's order.
    std::vector<platform::Rect> screens() const;
    static std::optional<platform::Rect> nextScreenFrame(const platform::Rect& window,
                                                         const std::vector<platform::Rect>& screens);
    // n cells in rows of ceil(sqrt(n)) columns, left to right and top to bottom, sizes rounded down.
    static std::vector<platform::Rect> grid(int n, const platform::Rect& in, double gap = 8);

    platform::AXWindows& ax() const { return ax_; }
    platform::Workspace& workspace() const { return workspace_; }

private:
    platform::AXWindows& ax_;
    platform::Workspace& workspace_;
    platform::Screens& screens_;
};

} // namespace varnok
