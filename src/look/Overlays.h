#pragma once
// What the program's overlays (the drawing, its toolbar, the cursor highlight, the snap preview) need
// of the desktop they stand on: whether it composes translucent windows, and, on X11, a window the
// window manager leaves alone, above every application's (even one in full screen). The desktop's
// answers come from the service the program installs at start; without one they are the simulated
// desktop's (it composes, no grab, one workspace).

#include <Qt>

class QWidget;

namespace varnok::platform {
class OverlayWindows;
}

namespace varnok::Overlays {

// The service every overlay asks from then on; null goes back to the simulated answers.
void use(platform::OverlayWindows* service);
// False without a compositing manager: translucent windows then paint over what is below,
// and an overlay shows only its shapes (a mask) instead.
bool desktopComposites();
// The flags that keep a small overlay above every window the window manager stacks: on X11 it is
// none of its windows (override-redirect); elsewhere nothing more.
Qt::WindowFlags aboveEverything();
// Every press and motion of the pointer comes to the window (a top-level widget on screen), over
// the program's other windows too; one above it gets its own only when the window hands them on.
// False when it could not be had (not on screen yet, another client holds the pointer) or the
// desktop has no such grab.
bool grabPointer(QWidget& window);
// The window (a top-level widget the window manager stacks) shows on every workspace, marked again
// each time it is shown, since the manager drops the mark when it is withdrawn.
void onEveryWorkspace(QWidget& window);
void releasePointer();

} // namespace varnok::Overlays
