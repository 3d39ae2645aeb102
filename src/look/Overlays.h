#pragma once
// What the program's overlays (the drawing, its toolbar, the cursor highlight, the snap preview) need
// of the desktop they stand on: whether it composes translucent windows, and, on X11, a window the
// window manager leaves alone, above every application's (even one in full screen).

#include <Qt>

namespace varnok::Overlays {

// False on X11 without a compositing manager: translucent windows then paint over what is below,
// and an overlay shows only its shapes (a mask) instead.
bool desktopComposites();
// The flags that keep a small overlay above every window the window manager stacks: on X11 it is
// none of its windows (override-redirect); elsewhere nothing more.
Qt::WindowFlags aboveEverything();

} // namespace varnok::Overlays
