/*
 * Asks Qt for its platform plugin's name at each call and lets the window operations depend on the
 * answer, so that callers need no such test themselves.
 */
#include "platform/qt/QtHost.h"

#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace varnok::platform::QtHost {

bool windowsAreSeen() { return QGuiApplication::platformName() != "offscreen"; }

bool windowsAreX11() { return QGuiApplication::platformName() == "xcb"; }

void raise(QWidget& window) {
    if (windowsAreSeen()) window.raise();
}

void activate(QWidget& window) {
    if (windowsAreSeen()) window.activateWindow();
}

void setOpacity(QWidget& window, double opacity) {
    if (windowsAreSeen()) window.setWindowOpacity(opacity);
}

void showFullScreenOn(QWidget& window, const Rect& frame) {
    if (!windowsAreSeen()) {
        window.show();
        return;
    }
    const QRect wanted(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                       static_cast<int>(frame.height));
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry() == wanted) {
            // windowHandle() is null until the native window exists, and the screen has to be set
            // before showFullScreen(), which fills the screen the window is on.
            if (!window.windowHandle()) static_cast<void>(window.winId());   // makes the native window
            window.windowHandle()->setScreen(s);
        }
    window.showFullScreen();
}

Qt::WindowFlags aboveEverything() {
    // Empty flags elsewhere let a caller combine the result with its own flags unconditionally.
    return windowsAreX11() ? Qt::WindowFlags(Qt::BypassWindowManagerHint) : Qt::WindowFlags();
}

} // namespace varnok::platform::QtHost
