#pragma once
// What the windowing Qt runs on can do, asked in one place: no window above the seam needs to know
// which platform plugin draws it.

#include <QtCore/qnamespace.h>

class QWidget;

namespace varnok::platform {
struct Rect;
}

namespace varnok::platform::QtHost {

// Whether a person can see the windows: false when every window is drawn off any screen (tests,
// snapshots, a headless run), where nothing stacks, fades or answers a question.
bool windowsAreSeen();
// Whether the windows are an X server's, where the overlay service and key grabs are real.
bool windowsAreX11();

// Stacking and fading that only seen windows take; drawn off screen they do nothing, where Qt's
// plugin would warn at every call.
void raise(QWidget& window);
void activate(QWidget& window);
void setOpacity(QWidget& window, double opacity);
// Full screen on the screen whose frame is exactly frame (where it stands when none is), the
// placement every desktop honours, Wayland's included; a plain show where no screen is seen.
void showFullScreenOn(QWidget& window, const Rect& frame);
// The flags that keep a panel above every other window where the window manager would stack it
// with the rest.
Qt::WindowFlags aboveEverything();

} // namespace varnok::platform::QtHost
