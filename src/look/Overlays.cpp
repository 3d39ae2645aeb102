#include "look/Overlays.h"

#include <QGuiApplication>

#if defined(VARNOK_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace varnok::Overlays {

bool desktopComposites() {
#if defined(VARNOK_HAVE_XCB) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != "xcb") return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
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

Qt::WindowFlags aboveEverything() {
    return QGuiApplication::platformName() == "xcb" ? Qt::WindowFlags(Qt::BypassWindowManagerHint) : Qt::WindowFlags();
}

} // namespace varnok::Overlays
