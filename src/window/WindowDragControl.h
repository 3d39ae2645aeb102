#pragma once
// Dragging other applications' windows with modifier keys, as the model drives it.

#include "window/WindowSettings.h"

namespace varnok {

class WindowDragControl {
public:
    virtual ~WindowDragControl() = default;
    // True when the drag tap is now in the state the settings ask for.
    virtual bool configure(const WindowSettings& settings) = 0;
};

} // namespace varnok
