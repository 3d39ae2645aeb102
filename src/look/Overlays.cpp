#include "look/Overlays.h"
#include "platform/qt/QtHost.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#if defined(VARNOK_HAVE_XCB) && QT_CONFIG(xcb)
#define VARNOK_X11_OVERLAYS 1
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace varnok::Overlays {

#if VARNOK_X11_OVERLAYS
namespace {
// Qt's own connection: the grab's events must reach its windows.
xcb_connection_t* qtConnection() {
    if (!platform::QtHost::onX11()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

// _NET_WM_DESKTOP of all workspaces: the property for the manager's map, and the request for a
// window it already manages.
void markEveryWorkspace(QWidget& window) {
    xcb_connection_t* c = qtConnection();
    if (!c) return;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t desktop = atomNamed(c, "_NET_WM_DESKTOP");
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

class EveryWorkspace final : public QObject {
public:
    explicit EveryWorkspace(QWidget& window) : QObject(&window) { window.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched == parent()) markEveryWorkspace(static_cast<QWidget&>(*watched));
        return false;
    }
};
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
    // No owner events: over the program's own windows the pointer is the grab's too, since those
    // windows would otherwise take the presses meant for the drawing (and the keyboard focus with
    // them). The window hands on what falls on a window above it.
    const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                 XCB_EVENT_MASK_BUTTON_MOTION;
    auto* reply = xcb_grab_pointer_reply(c, xcb_grab_pointer(c, 0, xcb_window_t(window.winId()), events, XCB_GRAB_MODE_ASYNC,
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

void onEveryWorkspace(QWidget& window) {
#if VARNOK_X11_OVERLAYS
    if (qtConnection()) new EveryWorkspace(window);
#else
    (void)window;
#endif
}

Qt::WindowFlags aboveEverything() {
    return platform::QtHost::onX11() ? Qt::WindowFlags(Qt::BypassWindowManagerHint) : Qt::WindowFlags();
}

} // namespace varnok::Overlays
