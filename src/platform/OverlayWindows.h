#pragma once
// What the program's overlays (the drawing, its toolbar, the cursor highlight, the snap preview) ask
// of the window server for their top-level windows, named by the server's window id.

#include <cstdint>

namespace varnok::platform {

class OverlayWindows {
public:
    using WindowId = std::uint64_t;

    virtual ~OverlayWindows() = default;
    // False without a compositing manager: translucent windows then paint over what is below, and
    // an overlay shows only its shapes (a mask) instead.
    virtual bool composites() = 0;
    // Every press and motion of the pointer comes to the window (one on screen), over the program's
    // other windows too. False when it could not be had (not on screen yet, another client holds the
    // pointer) or the desktop has no such grab.
    virtual bool grabPointer(WindowId window) = 0;
    virtual void releasePointer() = 0;
    // The window (one the window manager stacks, on screen) shows on every workspace. The manager
    // drops the mark when the window is withdrawn, so the caller asks again at each showing.
    virtual void showOnEveryWorkspace(WindowId window) = 0;
};

} // namespace varnok::platform
