#include "look/Overlays.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(VARNOK_HAVE_XCB) && QT_CONFIG(xcb)
#define VARNOK_X11_OVERLAYS 1
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace varnok::Overlays {

#if VARNOK_X11_OVERLAYS
namespace {
// Qt's own connection: the grab's events must reach its windows.
xcb_connection_t* qtConnection() {
    if (QGuiApplication::platformName() != "xcb") return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
} // namespace
#endif

bool desktopComposites() {
#if VARNOK_X11_OVERLAYS
    xcb_connection_t* c = qtConnection();
    if (!c) return true;
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
    const char name[] = "_NET_WM_CM_S0";
    auto atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom) return true;
    auto owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool composites = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return composites;
#else
    return true;
#endif
}

bool grabPointer(QWidget& window) {
#if VARNOK_X11_OVERLAYS
    xcb_connection_t* c = qtConnection();
    if (!c) return false;
    // Owner events: over the program's other windows the pointer is theirs.
    const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                 XCB_EVENT_MASK_BUTTON_MOTION;
    auto* reply = xcb_grab_pointer_reply(c, xcb_grab_pointer(c, 1, xcb_window_t(window.winId()), events, XCB_GRAB_MODE_ASYNC,
                                                             XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                         nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return held;
#else
    (void)window;
    return false;
#endif
}

void releasePointer() {
#if VARNOK_X11_OVERLAYS
    if (xcb_connection_t* c = qtConnection()) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
#endif
}

Qt::WindowFlags aboveEverything() {
    return QGuiApplication::platformName() == "xcb" ? Qt::WindowFlags(Qt::BypassWindowManagerHint) : Qt::WindowFlags();
}

} // namespace varnok::Overlays
