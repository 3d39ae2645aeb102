#include "platform/linux/X11Overlays.h"
#include "platform/linux/XcbCalls.h"
#include "platform/qt/QtHost.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace varnok::platform {

namespace {
xcb_connection_t* qtConnection() {
    if (!QtHost::windowsAreX11()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
} // namespace

bool X11OverlayWindows::composites() {
    xcb_connection_t* c = qtConnection();
    if (!c) return true;
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
    const xcb_atom_t selection = xcb::atom(c, "_NET_WM_CM_S0");
    if (selection == XCB_NONE) return true;
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool composites = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return composites;
}

bool X11OverlayWindows::grabPointer(WindowId window) {
    xcb_connection_t* c = qtConnection();
    if (!c) return false;
    // No owner events: over the program's own windows the pointer is the grab's too, since those
    // windows would otherwise take the presses meant for the drawing (and the keyboard focus with
    // them). The window hands on what falls on a window above it.
    const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                 XCB_EVENT_MASK_BUTTON_MOTION;
    auto* reply = xcb_grab_pointer_reply(c, xcb_grab_pointer(c, 0, xcb_window_t(window), events, XCB_GRAB_MODE_ASYNC,
                                                             XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                         nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return held;
}

void X11OverlayWindows::releasePointer() {
    if (xcb_connection_t* c = qtConnection()) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
}

// The property for the manager's map, and the request for a window it already manages.
void X11OverlayWindows::showOnEveryWorkspace(WindowId window) {
    xcb_connection_t* c = qtConnection();
    if (!c) return;
    const auto id = xcb_window_t(window);
    const xcb_atom_t desktop = xcb::atom(c, "_NET_WM_DESKTOP");
    if (desktop == XCB_NONE) return;
    const std::uint32_t all = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = id;
    m.type = desktop;
    m.data.data32[0] = all;
    m.data.data32[1] = 1;   // from the application itself
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c);
}

} // namespace varnok::platform
